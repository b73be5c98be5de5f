/*
 * Lays down the bytes of a run whose addresses the first pass has settled, or records why a record
 * has none, and then hands over the run's symbols. For each record in turn, the statement is read
 * and classified again, its operands are evaluated at the address found earlier, and the bytes go
 * to the end of the shared code. The first error found for a record stands, and a record with an
 * error keeps no bytes. Where a value is missing, a search through the definitions behind it picks
 * the symbol to name.
 */
#include <iterator>

#include "z80/cycles.h"
#include "z80/encode.h"
#include "z80/run.h"

namespace {

using E = assembly_error;

/* Why a symbol has no value: none found, a symbol that nothing defines, or a cycle. */
enum class why { not_found, undefined, cycle };

// One search through the symbols behind a missing value. `scratch` can serve each level of the
// recursion, since an event's tokens are turned into symbol indexes before the search goes deeper.
struct tracer {
    const run &r;
    std::vector<unsigned char> state; /* 0 not seen, 1 being traced, 2 traced */
    std::string about;
    std::vector<token> scratch; /* an event's tokens */
};

/* The run's symbols that the tokens of the file name. */
void add_symbols(const run &r, std::size_t file, token_slice tokens,
                 std::vector<std::size_t> &out) {
    std::vector<unsigned> indexes;
    symbols_in(tokens, indexes);
    for (unsigned index : indexes)
        out.push_back(r.file_ids[file][index]);
}

/*
 * What the event's address depends on: the values of the ORGs and DSs before
 * it that are not known.
 */
void add_address_symbols(const run &r, const run_event &e, token *scratch,
                         std::vector<std::size_t> &out) {
    // An unknown address goes back to the ORG or DS that left it so; if that one's own address is
    // unknown too, its cause is added as well, until one stands at a known address.
    for (std::size_t c = e.address_known ? NO_INDEX : e.cause; c != NO_INDEX;) {
        const run_event &cause = r.events[c];
        add_symbols(r, cause.file, event_tokens(r, cause, scratch), out);
        c = cause.address_known ? NO_INDEX : cause.cause;
    }
}

// Goes depth first and leaves in `about` the name to report. With A EQU B and B EQU C, where
// nothing defines C, it answers undefined and C. With A EQU B and B EQU A, a search from A meets A
// again while its state is 1, and answers cycle and A.
why trace(tracer &t, std::size_t id) {
    const run_symbol &s = t.r.symbols[id];
    if (s.known || t.state[id] == 2)
        return why::not_found;
    t.about = t.r.names[id];
    if (s.definer == NO_INDEX)
        return why::undefined;
    if (s.diverged || t.state[id] == 1)
        return why::cycle;
    t.state[id] = 1;
    const run_event &e = t.r.events[s.event];
    std::vector<std::size_t> depends;
    // A label depends only on its address; an EQU also on the symbols in its expression.
    if (e.kind == record_kind::equ)
        add_symbols(t.r, e.file, event_tokens(t.r, e, t.scratch.data()), depends);
    add_address_symbols(t.r, e, t.scratch.data(), depends);
    for (std::size_t d : depends) {
        why w = trace(t, d);
        if (w != why::not_found)
            return w;
    }
    // Nothing behind the symbol explains the missing value, so the symbol itself is named.
    t.state[id] = 2;
    t.about = t.r.names[id];
    return why::cycle;
}

/* A record of the second pass: its statement read again, and what the first pass made of it. */
struct second_record {
    const statement_tokens &s;
    const record_class &c;
    // A label that an earlier record defines still has its index here, but `defines` is then
    // false.
    std::size_t label; /* the run's symbol, or NO_INDEX */
    bool defines;
};

// `rec` refers to the last element of `out.records`, so no record may be added while this is in
// use.
struct laying {
    const run &r;
    assembly &out;
    assembled_record &rec;
    const second_record &at;
};

// Keeps the first error, which may be one that the first pass already put in the record.
void fail(laying &l, E e, const std::string &about = std::string()) {
    if (l.rec.error != E::none)
        return;
    l.rec.error = e;
    l.rec.symbol = about;
}

/* Names why the value is not known, or what else is wrong with it. */
void fail_value(laying &l, const value_result &v) {
    switch (v.error) {
    case value_error::none:
        return;
    case value_error::unknown_symbol: {
        /* An EQU in a cycle names itself: the cycle closes at its own symbol. */
        tracer t{l.r, std::vector<unsigned char>(l.r.symbols.size()), std::string(),
                 std::vector<token>(MOST_VALUE_TOKENS)};
        const bool own = l.at.c.kind == record_kind::equ && l.at.defines;
        // `v.symbol` is the file's own index, so it goes through `file_ids` to become the run's.
        why w = trace(t, own ? l.at.label : l.r.file_ids[l.rec.file][v.symbol]);
        return fail(l, w == why::undefined ? E::undefined_symbol : E::cycle, t.about);
    }
    case value_error::unknown_here:
        return fail(l, E::unknown_address);
    case value_error::division_by_zero:
        return fail(l, E::division_by_zero);
    case value_error::string_as_value:
        return fail(l, E::string_as_value);
    default:
        return fail(l, E::not_an_expression);
    }
}

// Gives false when there is no value, with the error already in the record; a caller then has only
// to stop.
bool value(laying &l, token_slice tokens, long *out) {
    value_result v = value_of(l.r, l.rec.file, l.rec.address_known, l.rec.address, tokens);
    fail_value(l, v);
    *out = v.value;
    return v.error == value_error::none;
}

bool has_value(operand_kind kind) {
    return kind == operand_kind::value || kind == operand_kind::at_value ||
           kind == operand_kind::at_ix_d || kind == operand_kind::at_iy_d;
}

void lay_instruction(laying &l) {
    const record_class &c = l.at.c;
    // An operand without an expression keeps the value 0.
    operand o[2] = {{c.kinds[0], 0}, {c.kinds[1], 0}};
    for (std::size_t k = 0; k < 2; ++k)
        if (has_value(c.kinds[k]) && !value(l, c.values[k], &o[k].value))
            return;
    encoding e = encode_instruction(l.at.s.mnemonic, o[0], o[1], l.rec.address);
    if (e.error != encode_error::none)
        return fail(l, error_of(e.error));
    l.out.code.insert(l.out.code.end(), e.bytes, e.bytes + e.size);
}

void lay_data(laying &l) {
    const source_image &image = l.r.files[l.rec.file].image;
    std::vector<data_item> items;
    for (const token_slice &o : l.at.s.operands) {
        data_item item{};
        // A string standing alone is taken as characters; within a longer expression it goes to
        // the evaluator like other tokens.
        if (o.count == 1 && o[0].kind == token_kind::string)
            item = string_item(image, o[0]);
        else if (!value(l, o, &item.value)) {
            return;
        }
        items.push_back(item);
    }
    encode_error e = encode_data(l.at.s.mnemonic, items.data(), items.size(), l.out.code);
    if (e != encode_error::none)
        fail(l, error_of(e));
}

/* What the record's error from the first pass is about: a file's name or a symbol's. */
std::string about(const run &r, const assembled_record &rec, const second_record &at) {
    if (rec.error == E::include_not_found || rec.error == E::include_cycle)
        return at.c.kind == record_kind::include && at.c.error == E::none
                   ? included_name(r, rec.file, at.s)
                   : std::string();
    return rec.error == E::defined_twice ? r.names[at.label] : std::string();
}

void lay_record(const run &r, const assembled_record &laid, const second_record &at,
                assembly &out) {
    out.records.push_back(laid);
    assembled_record &rec = out.records.back();
    // Set even for a record without bytes, which then points to where the next bytes will go.
    rec.first = out.code.size();
    rec.symbol = about(r, rec, at);
    laying l{r, out, rec, at};
    if (rec.after_end)
        return;
    long v = 0;
    const record_kind kind = at.c.kind;
    // A label alone takes no bytes but still needs an address, and so does a DS of size 0. An EQU,
    // or an ORG without a label, can stand where the address is unknown.
    const bool placed = rec.size > 0 || kind == record_kind::space ||
                        (at.label != NO_INDEX && kind != record_kind::equ);
    if (placed && !rec.address_known)
        fail(l, E::unknown_address);
    if (l.rec.error != E::none)
        return;
    if (kind == record_kind::instruction)
        lay_instruction(l);
    else if (kind == record_kind::data || kind == record_kind::space)
        lay_data(l);
    else if (kind == record_kind::org || (kind == record_kind::equ && at.defines))
        value(l, at.c.values[0], &v);
    // Takes back what a failed record may have added: if it began at 10 and the code has grown to
    // 12, the code returns to 10.
    if (l.rec.error != E::none)
        out.code.resize(l.rec.first);
}

struct second_walk {
    run &r;
    assembly &out;
};

/* Reads the record again, for its operands, and lays down its bytes. */
void lay_visited(const void *context, const run &, const run_record &,
                 const assembled_record &laid) {
    // The run comes from the context because reading a record again changes its `statement`, and
    // the visitor's own reference is const.
    const second_walk &w = *static_cast<const second_walk *>(context);
    run &r = w.r;
    const source_image &image = r.files[laid.file].image;
    statement_tokens &s = r.statement;
    read_statement(image, laid.offset, s);
    record_class c;
    classify(r.sizes, image, s, c);
    const std::size_t label = s.labelled ? symbol_id(r, laid.file, s.label) : NO_INDEX;
    // The record is not yet added, so the count of records is its own index: for the third record
    // it is 2. This must stay ahead of `lay_record`, which adds one record on each call.
    const bool defines = label != NO_INDEX && r.symbols[label].definer == w.out.records.size();
    lay_record(r, laid, second_record{s, c, label, defines}, w.out);
}

} // namespace

// The table is indexed by the encoder's error number, so its order must follow that enum. The
// assertion checks only the count; two entries exchanged would still compile.
assembly_error error_of(encode_error e) {
    static const E errors[] = {E::none,       E::no_such_instruction, E::word_range,
                               E::byte_range, E::displacement_range,  E::jump_range,
                               E::bad_mode,   E::bad_restart,         E::bad_bit,
                               E::not_zero,   E::string_as_value};
    static_assert(std::size(errors) == static_cast<std::size_t>(encode_error::string_as_value) + 1,
                  "one error for each of the encoder's");
    return errors[static_cast<std::size_t>(e)];
}

namespace {

bool names_here(token_slice tokens) {
    for (std::size_t i = 0; i < tokens.count; ++i)
        if (tokens[i].kind == token_kind::operand && tokens[i].code == OP_HERE)
            return true;
    return false;
}

/*
 * Which symbols an EQU of numbers alone defines, through other such EQUs:
 * every EQU is taken to be one until a label, a $ or another symbol that is
 * not one is found behind it, walk after walk, which needs no recursion
 * however long a chain of EQUs is.
 */
std::vector<bool> absolute_symbols(const run &r) {
    std::vector<bool> absolute(r.symbols.size());
    std::vector<token> scratch(MOST_VALUE_TOKENS);
    for (std::size_t id = 0; id < r.symbols.size(); ++id) {
        const run_symbol &s = r.symbols[id];
        // The test for a definer comes first, since an undefined symbol has no event to look up.
        absolute[id] = s.definer != NO_INDEX && r.events[s.event].kind == record_kind::equ &&
                       !names_here(event_tokens(r, r.events[s.event], scratch.data()));
    }
    std::vector<unsigned> named;
    // Entries only go from true to false, so the walks end. With A EQU B, B EQU C and C a label,
    // taken in that order, the first walk clears B, the second A, and the third changes nothing.
    // EQUs that name only each other stay true, so a true entry doesn't mean that the value is
    // known.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t id = 0; id < r.symbols.size(); ++id) {
            if (!absolute[id])
                continue;
            const run_event &e = r.events[r.symbols[id].event];
            named.clear();
            symbols_in(event_tokens(r, e, scratch.data()), named);
            for (unsigned index : named)
                if (!absolute[r.file_ids[e.file][index]]) {
                    absolute[id] = false;
                    changed = true;
                    break;
                }
        }
    }
    return absolute;
}

} // namespace

// Symbols keep their order, so the indexes in `file_ids` hold for `out.symbols` unchanged. A value
// that is not known is given as 0, and `known` tells it from a real 0.
void take_symbols(const run &r, assembly &out) {
    const std::vector<bool> absolute = absolute_symbols(r);
    const std::vector<bool> cyclic = cyclic_symbols(r);
    out.symbols.reserve(r.symbols.size());
    for (std::size_t id = 0; id < r.symbols.size(); ++id) {
        const run_symbol &s = r.symbols[id];
        const bool defined = s.definer != NO_INDEX;
        const bool equ = defined && r.events[s.event].kind == record_kind::equ;
        out.symbols.push_back(assembled_symbol{r.names[id], defined, s.known, s.known ? s.value : 0,
                                               defined ? s.definer : NO_FILE, equ, absolute[id],
                                               cyclic[id]});
    }
    out.file_symbols = r.file_ids;
}

// Needs the first pass's walks to be over, since addresses, sizes and definers are taken as they
// stand.
void second_pass(run &r, assembly &out) {
    out.records.reserve(r.records.size());
    second_walk w{r, out};
    visit_records(r, laid_visitor{lay_visited, &w});
    take_symbols(r, out);
}

// Compares names one by one; the pointer is into `a.symbols` and lasts only as long as that vector
// is left alone.
const assembled_symbol *find_symbol(const assembly &a, const std::string &name) {
    for (const assembled_symbol &s : a.symbols)
        if (s.name == name)
            return &s;
    return nullptr;
}
