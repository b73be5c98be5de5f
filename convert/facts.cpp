#include "convert/facts.h"

#include <algorithm>
#include <unordered_map>

#include "format/statement.h"
#include "z80/program.h"

namespace {

/* The files of the run by the names that their sources are written under. */
struct finder {
    const include_names *includes;
    std::unordered_map<std::string, std::size_t> by_written;
};

std::size_t find_file(const void *context, const std::string &name) {
    const finder &f = *static_cast<const finder *>(context);
    const std::string *written = f.includes != nullptr ? included_file(*f.includes, name) : nullptr;
    if (written == nullptr)
        return NO_FILE;
    const auto found = f.by_written.find(*written);
    return found == f.by_written.end() ? NO_FILE : found->second;
}

/* The string of the record at p if it is an INCLUDE of one, else nothing. */
bool included_name(const source_image &image, std::size_t p, std::string *name) {
    record_reader r = open_record(image, p);
    if (is_labelled(image, p))
        read_label(r);
    while (r.q < r.end) {
        const token k = read_token(r);
        if (k.kind == token_kind::mnemonic && k.code != MN_INCLUDE)
            return false;
        if (k.kind != token_kind::string)
            continue;
        std::size_t count = 0;
        const unsigned char *text = span_at(image, k.text, k.text_end, &count);
        if (count > 0 && text[count - 1] == TOK_STRING)
            --count;
        name->assign(reinterpret_cast<const char *>(text), count);
        return true;
    }
    return false;
}

/* Which files another file of the run includes: those are no run of their own. */
std::vector<bool> included_files(const std::vector<run_file> &files, const finder &f) {
    std::vector<bool> included(files.size());
    std::string name;
    /* A file alone is its own run, whatever it includes. */
    for (std::size_t i = 0; i < files.size() && files.size() > 1; ++i)
        walk_records(files[i].image, [&](std::size_t p) {
            if (included_name(files[i].image, p, &name)) {
                const std::size_t file = find_file(&f, name);
                if (file != NO_FILE && file != i)
                    included[file] = true;
            }
            return true;
        });
    return included;
}

/* The file's symbols as the run's, by index, each defined_at still the definer's record. */
std::vector<symbol_fact> symbols_in_run(const assembly &a, std::size_t file,
                                        const source_image &image,
                                        std::vector<std::size_t> &definers) {
    std::vector<symbol_fact> symbols;
    if (image.symbol_table >= image.length)
        return symbols;
    const std::size_t count = (image.length - image.symbol_table) / SYMBOL_ENTRY_SIZE;
    const std::vector<std::size_t> &ids = a.file_symbols[file];
    symbols.reserve(count);
    definers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const assembled_symbol *s =
            i < ids.size() && ids[i] < a.symbols.size() ? &a.symbols[ids[i]] : nullptr;
        const bool defined = s != nullptr && s->defined;
        definers.push_back(defined ? s->definer : NO_FILE);
        if (!defined)
            symbols.push_back(symbol_fact{NEVER_DEFINED, false, 0, false, false, false});
        else
            symbols.push_back(symbol_fact{0, s->known, s->value, s->equ, s->absolute, s->cyclic});
    }
    return symbols;
}

/* The records of the file, counted once, so that its facts are made at their size at once. */
std::size_t records_in(const source_image &image) {
    std::size_t count = 0;
    walk_records(image, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

/* A token names a symbol by 16 bits: the others of a table are never compared. */
constexpr std::size_t NAMED_SYMBOLS = std::size_t{1} << 16;

/*
 * The records that define the file's named symbols, in the run's order, and
 * how many of them the walk has passed: a record's place, as its facts keep
 * it.  A last entry past every record ends the walk's search.
 */
struct definitions {
    std::vector<std::size_t> records;
    std::size_t passed;
};

/* Each symbol's place as the count of the definitions up to its own. */
definitions place_symbols(std::vector<symbol_fact> &symbols,
                          const std::vector<std::size_t> &definers) {
    definitions d{{}, 0};
    for (std::size_t i = 0; i < definers.size() && i < NAMED_SYMBOLS; ++i)
        if (definers[i] != NO_FILE)
            d.records.push_back(definers[i]);
    std::sort(d.records.begin(), d.records.end());
    d.records.push_back(NO_FILE);
    for (std::size_t i = 0; i < definers.size(); ++i)
        if (definers[i] != NO_FILE)
            symbols[i].defined_at = static_cast<run_place>(
                std::upper_bound(d.records.begin(), d.records.end(), definers[i]) -
                d.records.begin());
    return d;
}

/* What the walk over a run's records carries from one record to the next. */
struct taking {
    const std::vector<run_file> &files;
    std::vector<run_facts> &facts;
    /* A byte for each file, where a bit would be read and written on every record. */
    const std::vector<unsigned char> &taken;
    std::vector<unsigned char> reached;
    std::vector<definitions> defining;
    const assembly *laid;
    std::size_t order;
    bool bytes_before;
    std::size_t file; /* the last record's */
    /* That file's facts and definitions, or nullptr where an earlier run gave its facts. */
    run_facts *into;
    definitions *defined;
    bool missing; /* an INCLUDE of a file outside the run */
};

void take_symbols(void *context, const assembly &a) {
    static_cast<taking *>(context)->laid = &a;
}

/* The facts of a file that the run reaches first: its symbols', and room for its records'. */
void reach(taking &t, std::size_t file) {
    t.reached[file] = true;
    run_facts &facts = t.facts[file];
    const source_image &image = t.files[file].image;
    std::vector<std::size_t> definers;
    facts.symbols = symbols_in_run(*t.laid, file, image, definers);
    t.defining[file] = place_symbols(facts.symbols, definers);
    facts.records.resize(records_in(image) + 1);
}

record_fact fact_of_record(const assembled_record &rec, std::size_t order, bool bytes_before,
                           std::vector<wide_address> &wide) {
    const bool narrow = rec.address >= 0 && rec.address < NARROW_ADDRESSES;
    if (!narrow)
        wide.push_back(wide_address{rec.line, rec.address});
    const unsigned flags =
        FACT_IN_RUN | (rec.address_known ? FACT_ADDRESS_KNOWN : 0) |
        (rec.value_known ? FACT_VALUE_KNOWN : 0) | (bytes_before ? FACT_BYTES_BEFORE : 0) |
        (narrow ? 0 : FACT_WIDE_ADDRESS) |
        (rec.error == assembly_error::no_such_instruction ? FACT_NO_INSTRUCTION : 0) |
        (rec.error == assembly_error::defined_twice ? FACT_DEFINED_TWICE : 0);
    return record_fact{(static_cast<std::uint64_t>(rec.value) & 0xFFFF) |
                       std::uint64_t{flags} << FACT_FLAGS_AT |
                       static_cast<std::uint64_t>(order) << FACT_ORDER_AT |
                       static_cast<std::uint64_t>(narrow ? rec.address : 0) << FACT_ADDRESS_AT};
}

/*
 * The records that follow are of `file`, whose facts an earlier run may have
 * given.  Called once a file, it is kept out of the walk over every record.
 */
[[gnu::noinline]] void enter(taking &t, std::size_t file) {
    t.file = file;
    t.into = nullptr;
    if (t.taken[file])
        return;
    if (!t.reached[file])
        reach(t, file);
    t.into = &t.facts[file];
    t.defined = &t.defining[file];
}

/* The record's facts, where its file has none from an earlier run and the file none before. */
void take_record(void *context, const assembled_record &rec) {
    taking &t = *static_cast<taking *>(context);
    if (rec.file != t.file)
        enter(t, rec.file);
    if (t.into != nullptr && !rec.after_end) {
        std::vector<record_fact> &records = t.into->records;
        if (records.size() <= rec.line)
            records.resize(rec.line + 1);
        definitions &d = *t.defined;
        while (d.records[d.passed] <= t.order)
            ++d.passed;
        record_fact &r = records[rec.line];
        if ((flags_of(r) & FACT_IN_RUN) == 0)
            r = fact_of_record(rec, d.passed, t.bytes_before, t.into->wide);
    }
    t.bytes_before = t.bytes_before || (!rec.after_end && rec.size > 0);
    t.missing = t.missing || rec.error == assembly_error::include_not_found;
    ++t.order;
}

/* The facts of every file that the run from `main` reaches and that no earlier run gave them. */
void take_run(const std::vector<program_file> &program, std::size_t main,
              const include_finder &finding, const std::vector<run_file> &files,
              std::vector<run_facts> &facts, std::vector<unsigned char> &taken) {
    taking t{files,
             facts,
             taken,
             std::vector<unsigned char>(files.size()),
             std::vector<definitions>(files.size()),
             nullptr,
             0,
             false,
             NO_FILE,
             nullptr,
             nullptr,
             false};
    lay_out_run(program, main, finding, record_visitor{take_symbols, take_record, &t});
    for (std::size_t i = 0; i < files.size(); ++i)
        if (t.reached[i]) {
            facts[i].complete = !t.missing;
            std::vector<wide_address> &wide = facts[i].wide;
            std::sort(wide.begin(), wide.end(),
                      [](const wide_address &a, const wide_address &b) { return a.line < b.line; });
            taken[i] = true;
        }
}

} // namespace

const run_facts NO_RUN_FACTS = {};

long wide_address_of(const run_facts &facts, std::size_t line) {
    return std::lower_bound(facts.wide.begin(), facts.wide.end(), line,
                            [](const wide_address &w, std::size_t l) { return w.line < l; })
        ->address;
}

std::vector<run_facts> facts_of_files(const std::vector<run_file> &files,
                                      const include_names *includes) {
    finder f{includes, {}};
    for (std::size_t i = 0; i < files.size(); ++i)
        f.by_written.emplace(files[i].written, i);
    std::vector<program_file> program(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        program[i].image = files[i].image;
    const include_finder finding{find_file, &f};
    const std::vector<bool> included = included_files(files, f);
    std::vector<run_facts> facts(files.size());
    std::vector<unsigned char> taken(files.size());
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!taken[i] && (round == 1 || !included[i]))
                take_run(program, i, finding, files, facts, taken);
    return facts;
}
