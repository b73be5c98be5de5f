/*
 * Models what an assembler makes of a list of records: their tokens, addresses, sizes and code,
 * and which of them have no certain meaning and so are marked named. assemble first has settle
 * repeat walk until the symbols stop changing, then marks the doubtful records, and last encodes
 * each record at its settled address; the encoding relies on the symbols and addresses that the
 * walks left in the meaning. keep_only cuts a program down to chosen records and what they depend
 * on, and parse_list reads such a choice from text.
 */
#include "program_model.h"

#include <algorithm>
#include <map>

using namespace fx;

namespace programs {

bytes tokens_of(const expr &e) {
    bytes out;
    for (const term &t : e) {
        // '_' is a leading minus and is written like '-', but evaluate tells them apart. A space
        // stands before a first term that has no operator and writes nothing. Another character
        // makes at() throw.
        static const std::map<char, bytes> ops = {{'+', PLUS},   {'-', MINUS}, {'*', TIMES},
                                                  {'/', DIVIDE}, {'_', MINUS}, {' ', {}}};
        out = join({out, ops.at(t.op)});
        // Masking writes a negative number as its 16-bit form: -1 becomes 65535.
        if (t.kind == term::number)
            out = join({out, number_in_base(t.base, static_cast<unsigned>(t.value) & 0xFFFF)});
        else if (t.kind == term::symbol)
            out = join({out, sym(static_cast<unsigned>(t.value))});
        else if (t.kind == term::here)
            out = join({out, op::HERE});
        else
            out = join({out, str(std::string(1, static_cast<char>(t.value)))});
    }
    return out;
}

/* The statement's tokens. */
bytes statement_of(const record &r, const std::vector<std::string> &files) {
    switch (r.kind) {
    case record::label_only:
        return {};
    case record::instruction: {
        // The values go between the shape's parts, so a shape needs one more part than the record
        // has values.
        bytes out = r.shape->parts[0];
        for (std::size_t n = 0; n < r.values.size(); ++n)
            out = join({out, tokens_of(r.values[n]), r.shape->parts[n + 1]});
        return join({out, r.after});
    }
    case record::equ:
        return join({mn::EQU, tokens_of(r.values[0])});
    case record::org:
        return join({mn::ORG, tokens_of(r.values[0])});
    case record::ds:
        return join({r.mnemonic, tokens_of(r.values[0]),
                     r.values.size() > 1 ? join({COMMA, tokens_of(r.values[1])}) : bytes{}});
    case record::data: {
        bytes out = r.mnemonic;
        // An empty string marks an item that is an expression. Strings and values run in parallel,
        // so a string item still needs a place in values.
        for (std::size_t n = 0; n < r.values.size(); ++n)
            out = join({out, n ? COMMA : bytes{},
                        r.strings[n].empty() ? tokens_of(r.values[n]) : str(r.strings[n])});
        return out;
    }
    case record::include:
        return join({mn::INCLUDE, str(files[r.included])});
    case record::end:
        return mn::END;
    case record::global:
        return join({mn::GLOBAL, tokens_of(r.values[0])});
    }
    return {};
}

namespace {

// Works strictly left to right with no precedence: 2+3*4 gives 20. Sums and products keep their
// full width, so 0-1 stays -1 for the caller to mask or refuse. On false, which means an unknown
// symbol or a zero divisor, value is left as it was.
bool evaluate(const expr &e, const meaning &m, unsigned here, long long &value) {
    long long v = 0;
    for (const term &t : e) {
        long long x = t.value;
        if (t.kind == term::symbol) {
            if (!m.known[t.value])
                return false;
            x = m.symbols[t.value];
        } else if (t.kind == term::here) {
            x = here;
        }
        switch (t.op) {
        case '-':
            v -= x;
            break;
        case '*':
            v *= x;
            break;
        case '/':
            // Division is unsigned on 16 bits: -2/2 is 0xFFFE/2, or 0x7FFF. A divisor of 0x10000
            // counts as zero.
            if ((x & 0xFFFF) == 0)
                return false;
            v = (v & 0xFFFF) / (x & 0xFFFF);
            break;
        case '_':
            v = -x;
            break;
        default:
            v += x;
        }
    }
    value = v;
    return true;
}

/* Whether the expression names a symbol that no record before `index` defines. */
bool names_later(const expr &e, const std::vector<int> &defined_at, std::size_t index) {
    for (const term &t : e)
        if (t.kind == term::symbol && defined_at[t.value] >= static_cast<int>(index))
            return true;
    return false;
}

/*
 * One walk over the records, every value taken from the walk before, with
 * the DS of record `forced`, if any, taken as `size` bytes whatever its
 * value; true if nothing changed.
 */
bool walk(const std::vector<record> &records, const std::vector<int> &defined_at,
          std::size_t forced, unsigned size, meaning &m) {
    bool same = true;
    unsigned here = ORIGIN;
    // Symbols change in place, so a reference back sees this walk's value and a reference forward
    // the last walk's. If no symbol changes during a walk, the addresses and sizes it stored were
    // worked out from final values.
    auto set = [&](int s, long long v) {
        if (!m.known[s] || m.symbols[s] != v)
            same = false;
        m.known[s] = true;
        m.symbols[s] = v;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const record &r = records[i];
        m.address[i] = here;
        m.size[i] = 0;
        /* Nothing after END is assembled. */
        if (r.kind == record::end)
            break;
        if (r.kind == record::global)
            continue;
        long long v = 0;
        bool got = !r.values.empty() && evaluate(r.values[0], m, here, v);
        // This comes before the ORG below moves the address, so a label on an ORG takes the
        // address before the move. An EQU's label takes its value instead.
        if (r.label >= 0 && r.kind != record::equ)
            set(r.label, here);
        if (r.kind == record::equ && got)
            set(r.label, v);
        if (r.kind == record::org && got) {
            // An ORG that goes back, or whose value needs a later symbol, is named and does not
            // move the address. Addresses therefore never fall below ORIGIN, which assemble needs
            // when it turns them into offsets.
            bool back = static_cast<unsigned>(v & 0xFFFF) < here;
            m.named[i] = back || names_later(r.values[0], defined_at, i);
            if (!m.named[i])
                here = static_cast<unsigned>(v & 0xFFFF);
        }
        // A DS whose value is open or outside 0 to 4095 takes no room, so the records after it
        // still get addresses.
        if (i == forced)
            m.size[i] = size;
        else if (r.kind == record::ds && got && v >= 0 && v < 4096)
            m.size[i] = static_cast<unsigned>(v);
        if (r.kind == record::instruction)
            m.size[i] = z80::size_of(*r.shape);
        if (r.kind == record::data)
            for (const std::string &s : r.strings)
                m.size[i] += s.empty() ? (r.words ? 2 : 1) : static_cast<unsigned>(s.size());
        here += m.size[i];
    }
    return same;
}

/* The code of one record at its address, or false where it has no certain meaning. */
bool code_of(const record &r, const meaning &m, unsigned here, bytes &code) {
    // Each value is worked out at the record's own address, so $ in the second item of a DB is
    // where the DB starts, not where the item lies.
    std::vector<long long> values(r.values.size());
    for (std::size_t n = 0; n < r.values.size(); ++n)
        if (!evaluate(r.values[n], m, here, values[n]))
            return false;
    if (r.kind == record::instruction)
        return r.after.empty() && z80::encode(*r.shape, values, here, code);
    if (r.kind == record::global)
        return true;
    if (r.kind == record::ds) {
        // The fill byte is 0 unless a second value is given, which must pass the same encoding as
        // a DB item.
        bytes fill{0};
        if (values.size() > 1 && !z80::encode(z80::shape_named("DB e"), {values[1]}, here, fill))
            return false;
        code.assign(static_cast<std::size_t>(values[0]), fill[0]);
        return values[0] >= 0 && values[0] < 4096;
    }
    if (r.kind != record::data)
        return true;
    const z80::shape &item = z80::shape_named(r.words ? "DW e" : "DB e");
    for (std::size_t n = 0; n < r.values.size(); ++n) {
        bytes c;
        if (!r.strings[n].empty())
            c = text(r.strings[n]);
        else if (!z80::encode(item, {values[n]}, here, c))
            return false;
        code = join({code, c});
    }
    return true;
}

/* The walks until nothing changes, or twelve of them, the DS of record `forced` `size` bytes. */
meaning settle(const std::vector<record> &records, unsigned symbol_count,
               std::size_t forced = static_cast<std::size_t>(-1), unsigned size = 0) {
    meaning m{std::vector<long long>(symbol_count),  std::vector<bool>(symbol_count),
              std::vector<unsigned>(records.size()), std::vector<unsigned>(records.size()),
              std::vector<bool>(records.size()),     {}};
    // The first definition before END counts; the number of records stands for none.
    std::vector<int> defined_at(symbol_count, static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size() && records[i].kind != record::end; ++i)
        if (records[i].label >= 0 &&
            defined_at[records[i].label] == static_cast<int>(records.size()))
            defined_at[records[i].label] = static_cast<int>(i);
    // A chain of forward references needs a walk for each link. With A EQU B, B EQU C, C EQU 5,
    // the walks set C, then B, then A, and the fourth finds nothing changed. The limit ends
    // programs that never settle, such as one label at two addresses, which changes in each walk.
    for (unsigned pass = 0; pass < 12 && !walk(records, defined_at, forced, size, m); ++pass)
        ;
    return m;
}

bool names_undefined(const expr &e, const std::vector<int> &definer) {
    for (const term &t : e)
        if (t.kind == term::symbol && definer[static_cast<std::size_t>(t.value)] < 0)
            return true;
    return false;
}

/*
 * Whether a value that the walks left open rests on a symbol that no record
 * defines, through EQUs; a cycle does not.  `state` keeps each symbol's
 * answer: 0 not yet asked, 1 being asked, 2 yes, 3 no.
 */
bool rests_on_undefined(const std::vector<record> &records, const std::vector<int> &definer,
                        const meaning &m, const expr &e, std::vector<char> &state) {
    for (const term &t : e) {
        if (t.kind != term::symbol || m.known[t.value])
            continue;
        const std::size_t s = static_cast<std::size_t>(t.value);
        if (definer[s] < 0)
            return true;
        const record &d = records[static_cast<std::size_t>(definer[s])];
        // Only an EQU can pass an open value on, since other labels take an address. State 1 is
        // set before the recursion so that A EQU B, B EQU A ends there: a symbol met while being
        // asked counts as no.
        if (state[s] == 0 && d.kind == record::equ) {
            state[s] = 1;
            state[s] = rests_on_undefined(records, definer, m, d.values[0], state) ? 2 : 3;
        }
        if (state[s] == 2)
            return true;
    }
    return false;
}

/* The END record, where the assembly ends. */
std::size_t ended_at(const std::vector<record> &records) {
    // Without an END this gives the number of records, so loops up to it cover them all.
    std::size_t i = 0;
    while (i < records.size() && records[i].kind != record::end)
        ++i;
    return i;
}

} // namespace

meaning assemble(const std::vector<record> &records, unsigned symbol_count) {
    meaning m = settle(records, symbol_count);
    /*
     * A DS that another size of its own also satisfies has no one size (DS
     * L-$ and L: after it): its value is worked out with the DS one byte
     * longer.
     */
    for (std::size_t i = 0; i < ended_at(records); ++i) {
        if (records[i].kind != record::ds)
            continue;
        // In the DS L-$ case the walks settle on size 0; forced to 1, L moves up by one and the
        // value is 1 as well, so the DS is named. DS 4 forced to 5 still gives 4 and stays
        // certain. Each DS costs a full settle.
        const meaning other = settle(records, symbol_count, i, m.size[i] + 1);
        long long v = 0;
        if (evaluate(records[i].values[0], other, other.address[i], v) && v == m.size[i] + 1)
            m.named[i] = true;
    }
    /* A label that an earlier record defined is defined twice, which no assembler takes. */
    std::vector<bool> defined(symbol_count);
    const std::size_t ended = ended_at(records);
    for (std::size_t i = 0; i < ended; ++i) {
        const int s = records[i].label;
        if (s >= 0 && defined[static_cast<std::size_t>(s)])
            m.named[i] = true;
        if (s >= 0)
            defined[static_cast<std::size_t>(s)] = true;
    }
    std::vector<int> definer(symbol_count, -1);
    // Going backwards leaves the first definition of a symbol in place.
    for (std::size_t i = ended; i-- > 0;)
        if (records[i].label >= 0)
            definer[static_cast<std::size_t>(records[i].label)] = static_cast<int>(i);
    std::vector<char> state(symbol_count, 0);
    for (std::size_t i = 0; i < ended; ++i) {
        bytes code;
        if (!code_of(records[i], m, m.address[i], code)) {
            /*
             * An EQU that names a symbol defined nowhere is the line to name;
             * the EQUs that rest on it through others have no code to be wrong.
             */
            const record &r = records[i];
            // With A EQU B, B EQU C and C defined nowhere, B is named and A is not. EQUs in a
            // cycle rest on nothing undefined, so they are named.
            const bool resting = r.kind == record::equ && !names_undefined(r.values[0], definer) &&
                                 rests_on_undefined(records, definer, m, r.values[0], state);
            m.named[i] = m.named[i] || !resting;
            continue;
        }
        // Offset 0 of the code is ORIGIN. Resizing fills the gaps that ORGs leave with zeros, and
        // a record without code still extends the code to its address.
        unsigned at = m.address[i] - ORIGIN;
        if (m.code.size() < at + code.size())
            m.code.resize(at + code.size(), 0);
        std::copy(code.begin(), code.end(), m.code.begin() + at);
    }
    return m;
}

/* The symbols that a record's values name. */
namespace {

void symbols_of(const record &r, std::vector<unsigned> &found) {
    for (const expr &e : r.values)
        for (const term &t : e)
            if (t.kind == term::symbol)
                found.push_back(static_cast<unsigned>(t.value));
}

} // namespace

std::vector<record> keep_only(const std::vector<record> &records, const std::set<std::size_t> &keep,
                              unsigned symbol_count) {
    std::vector<int> definer(symbol_count, -1);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].label >= 0)
            definer[records[i].label] = static_cast<int>(i);
    std::vector<int> state(records.size(), 0); /* 0 dropped, 1 its label only, 2 kept */
    std::vector<std::size_t> work;
    // The choice goes by a record's own index, which stays the same after a cut, not by its
    // position. The first record and the last two are kept whatever the choice.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (keep.count(records[i].index) || i == 0 || i + 2 >= records.size())
            state[i] = 2, work.push_back(i);
    while (!work.empty()) {
        std::size_t i = work.back();
        work.pop_back();
        std::vector<unsigned> used;
        symbols_of(records[i], used);
        for (unsigned s : used) {
            int d = definer[s];
            if (d < 0 || state[d] == 2)
                continue;
            // An EQU is needed whole, as its value comes from its expression, whose symbols must
            // then be followed too. Any other definer is cut to its label, which has no values to
            // follow. Records already at 2 are skipped, which ends cycles.
            bool whole = records[d].kind == record::equ;
            state[d] = whole ? 2 : 1;
            if (whole)
                work.push_back(static_cast<std::size_t>(d));
        }
    }
    std::vector<record> kept;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (state[i] == 2) {
            kept.push_back(records[i]);
        } else if (state[i] == 1) {
            record r;
            r.kind = record::label_only;
            r.tag = "label";
            r.label = records[i].label;
            // File and index are carried over so that the label stays in its source file and keeps
            // its number in the table.
            r.file = records[i].file;
            r.index = records[i].index;
            kept.push_back(r);
        }
    return kept;
}

// Reads numbers and inclusive ranges: "3,5-7" gives 3, 5, 6 and 7, and an empty list gives an
// empty set. A range that runs down, as 7-5, adds nothing; an empty item between commas makes
// stoul throw.
std::set<std::size_t> parse_list(const std::string &list) {
    std::set<std::size_t> kept;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t comma = list.find(',', at);
        std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::size_t dash = item.find('-');
        std::size_t from = std::stoul(item.substr(0, dash));
        std::size_t to = dash == std::string::npos ? from : std::stoul(item.substr(dash + 1));
        for (std::size_t i = from; i <= to; ++i)
            kept.insert(i);
        at = comma == std::string::npos ? list.size() : comma + 1;
    }
    return kept;
}

} // namespace programs
