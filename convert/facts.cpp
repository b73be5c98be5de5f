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

/* The file's symbols as the run's, by index: the run's symbols meet by name. */
std::vector<symbol_fact> symbols_in_run(const assembly &a, const source_image &image) {
    std::unordered_map<std::string, const assembled_symbol *> by_name;
    for (const assembled_symbol &s : a.symbols)
        by_name.emplace(s.name, &s);
    std::vector<symbol_fact> symbols;
    if (image.symbol_table >= image.length)
        return symbols;
    const std::size_t count = (image.length - image.symbol_table) / SYMBOL_ENTRY_SIZE;
    symbols.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = by_name.find(stored_name(image, static_cast<unsigned>(i)));
        const assembled_symbol *s = found != by_name.end() ? found->second : nullptr;
        if (s == nullptr || !s->defined)
            symbols.push_back(symbol_fact{NEVER_DEFINED, false, 0, false, false});
        else
            symbols.push_back(symbol_fact{s->definer, s->known, s->value, s->equ, s->absolute});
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

/* What the walk over a run's records carries from one record to the next. */
struct taking {
    const std::vector<run_file> &files;
    std::vector<run_facts> &facts;
    /* A byte for each file, where a bit would be read and written on every record. */
    const std::vector<unsigned char> &taken;
    std::vector<unsigned char> reached;
    std::size_t order;
    bool bytes_before;
};

/* The record's facts, where its file has none from an earlier run and the file none before. */
void take_record(void *context, const assembled_record &rec) {
    taking &t = *static_cast<taking *>(context);
    if (!t.taken[rec.file]) {
        std::vector<record_fact> &records = t.facts[rec.file].records;
        if (records.size() <= rec.line)
            records.resize(std::max(rec.line, records_in(t.files[rec.file].image)) + 1);
        record_fact &r = records[rec.line];
        if (!r.in_run && !rec.after_end)
            r = record_fact{t.order,       rec.address,       static_cast<std::uint16_t>(rec.value),
                            true,          rec.address_known, rec.value_known,
                            t.bytes_before};
        t.reached[rec.file] = true;
    }
    t.bytes_before = t.bytes_before || (!rec.after_end && rec.size > 0);
    ++t.order;
}

/* The facts of every file that the run from `main` reaches and that no earlier run gave them. */
void take_run(const std::vector<program_file> &program, std::size_t main,
              const include_finder &finding, const std::vector<run_file> &files,
              std::vector<run_facts> &facts, std::vector<unsigned char> &taken) {
    taking t{files, facts, taken, std::vector<unsigned char>(files.size()), 0, false};
    const assembly a = lay_out_run(program, main, finding, record_visitor{take_record, &t});
    for (std::size_t i = 0; i < files.size(); ++i)
        if (t.reached[i] && !taken[i]) {
            facts[i].symbols = symbols_in_run(a, files[i].image);
            taken[i] = true;
        }
}

} // namespace

const run_facts NO_RUN_FACTS = {};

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
