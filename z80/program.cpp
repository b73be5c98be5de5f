#include "z80/program.h"

#include "z80/encode.h"
#include "z80/run.h"

namespace {

std::string stored_name(const source_image &image, unsigned index) {
    std::string name;
    for (std::size_t k = 0; k < SYMBOL_NAME_SIZE; ++k) {
        unsigned c = symbol_char(image, index, k);
        if (c == 0)
            break;
        name += static_cast<char>(c);
    }
    return name;
}

std::size_t symbol_id(run &r, std::size_t file, unsigned index) {
    std::vector<std::size_t> &ids = r.file_ids[file];
    if (index >= ids.size())
        ids.resize(std::size_t{index} + 1, NO_INDEX);
    if (ids[index] != NO_INDEX)
        return ids[index];
    std::string name = stored_name(r.files[file].image, index);
    auto taken = r.ids.emplace(name, r.symbols.size());
    if (taken.second)
        r.symbols.push_back(run_symbol{name, NO_INDEX, false, 0, false});
    return ids[index] = taken.first->second;
}

void fail(run_record &rec, assembly_error e, const std::string &about = std::string()) {
    if (rec.error != assembly_error::none)
        return;
    rec.error = e;
    rec.about = about;
}

bool is_space(unsigned mnemonic) {
    return mnemonic == MN_DS || mnemonic == MN_DEFS;
}

bool is_lone_string(token_slice o) {
    return o.count == 1 && o[0].kind == token_kind::string;
}

std::string string_text(const source_image &image, const token &k) {
    data_item item = string_item(image, k);
    return std::string(reinterpret_cast<const char *>(item.text), item.length);
}

/* A directive's items, every value 0: enough for the size of any but DS. */
std::vector<data_item> unvalued_items(const source_image &image, const statement_tokens &s) {
    std::vector<data_item> items;
    for (const token_slice &o : s.operands)
        items.push_back(is_lone_string(o) ? string_item(image, o[0]) : data_item{});
    return items;
}

void classify_instruction(run_record &rec) {
    const statement_tokens &s = rec.s;
    rec.kind = record_kind::instruction;
    if (s.operands.size() > 2)
        return fail(rec, assembly_error::no_such_instruction);
    for (std::size_t k = 0; k < 2; ++k)
        rec.kinds[k] =
            k < s.operands.size() ? kind_of(s.operands[k], &rec.values[k]) : operand_kind::none;
    rec.size = instruction_size(s.mnemonic, rec.kinds[0], rec.kinds[1]);
    if (rec.size == 0)
        fail(rec, assembly_error::no_such_instruction);
}

/* The one operand of EQU, ORG and DS's size. */
void take_value(run_record &rec, record_kind kind) {
    rec.kind = kind;
    if (rec.s.operands.empty() || (kind != record_kind::space && rec.s.operands.size() != 1))
        return fail(rec, assembly_error::not_an_expression);
    rec.values[0] = rec.s.operands[0];
}

void classify(run &r, run_record &rec) {
    const statement_tokens &s = rec.s;
    const source_image &image = r.files[rec.file].image;
    rec.label = s.labelled ? symbol_id(r, rec.file, s.label) : NO_INDEX;
    for (const token &k : s.tokens)
        if (k.kind == token_kind::symbol)
            symbol_id(r, rec.file, k.value);
    if (s.stray || (s.mnemonic != 0 && !has_mnemonic_text(s.mnemonic)))
        return fail(rec, assembly_error::no_such_instruction);
    if (s.mnemonic == 0 || s.mnemonic == MN_END || s.mnemonic == MN_GLOBAL)
        return;
    if (s.mnemonic == MN_EQU) {
        take_value(rec, record_kind::equ);
        if (!s.labelled)
            fail(rec, assembly_error::equ_without_label);
    } else if (s.mnemonic == MN_ORG) {
        take_value(rec, record_kind::org);
    } else if (is_space(s.mnemonic)) {
        take_value(rec, record_kind::space);
    } else if (is_data_statement(s.mnemonic)) {
        rec.kind = record_kind::data;
        std::vector<data_item> items = unvalued_items(image, s);
        data_size(s.mnemonic, items.data(), items.size(), &rec.size);
    } else if (s.mnemonic == MN_INCLUDE) {
        rec.kind = record_kind::include;
        if (s.operands.size() != 1 || !is_lone_string(s.operands[0]))
            fail(rec, assembly_error::include_not_found);
    } else {
        classify_instruction(rec);
    }
}

void take_file(run &r, std::size_t file, std::vector<std::size_t> &including);

void include(run &r, run_record &rec, std::vector<std::size_t> &including) {
    const std::string name = string_text(r.files[rec.file].image, rec.s.operands[0][0]);
    const std::size_t file = r.includes.find(r.includes.context, name);
    if (file == NO_FILE || file >= r.files.size())
        return fail(rec, assembly_error::include_not_found, name);
    for (std::size_t f : including)
        if (f == file)
            return fail(rec, assembly_error::include_cycle, name);
    including.push_back(file);
    take_file(r, file, including);
    including.pop_back();
}

/* The file's records into the run, each INCLUDE's file at its place. */
void take_file(run &r, std::size_t file, std::vector<std::size_t> &including) {
    const source_image &image = r.files[file].image;
    std::size_t line = 0;
    walk_records(image, [&](std::size_t p) {
        r.records.emplace_back();
        run_record &rec = r.records.back();
        rec.file = file;
        rec.offset = p;
        rec.line = ++line;
        rec.after_end = r.ended;
        rec.cause = NO_INDEX;
        read_statement(image, p, rec.s);
        classify(r, rec);
        if (rec.after_end)
            return true;
        if (rec.s.mnemonic == MN_END && rec.error == assembly_error::none)
            r.ended = true;
        if (rec.kind == record_kind::include && rec.error == assembly_error::none)
            include(r, rec, including);
        return true;
    });
}

/* Each label's first definition; a later one is named. */
void take_definitions(run &r) {
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        run_record &rec = r.records[i];
        if (rec.after_end || rec.label == NO_INDEX ||
            (rec.kind == record_kind::equ && rec.error != assembly_error::none))
            continue;
        run_symbol &s = r.symbols[rec.label];
        if (s.definer == NO_INDEX) {
            s.definer = i;
            rec.defines = true;
        } else {
            fail(rec, assembly_error::defined_twice, s.name);
        }
    }
}

void define(run &r, std::size_t id, bool known, long value) {
    r.symbols[id].known = known;
    r.symbols[id].value = value & 0xFFFF;
}

/*
 * One walk of the first pass: each record's address, each label's and EQU's
 * value.  A symbol defined further on has the value of the walk before.
 */
void walk(run &r) {
    long here = 0;
    bool known = true;
    std::size_t cause = NO_INDEX;
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        run_record &rec = r.records[i];
        if (rec.after_end)
            continue;
        rec.address = here;
        rec.address_known = known;
        rec.cause = cause;
        value_result v{value_error::not_an_expression, 0, 0};
        if ((rec.kind == record_kind::org || rec.kind == record_kind::space ||
             rec.kind == record_kind::equ) &&
            !rec.values[0].empty())
            v = value_of(r, rec, rec.values[0]);
        const bool ok = v.error == value_error::none;
        rec.value_known = ok;
        rec.value = v.value;
        if (rec.kind == record_kind::org) {
            here = ok ? v.value : here;
            known = ok;
            cause = ok ? NO_INDEX : i;
        }
        if (rec.defines)
            define(r, rec.label, rec.kind == record_kind::equ ? ok : known,
                   rec.kind == record_kind::equ ? v.value : here);
        if (rec.kind == record_kind::space) {
            rec.size = ok ? static_cast<std::size_t>(v.value) : 0;
            known = known && ok;
            cause = ok ? cause : i;
        }
        here += static_cast<long>(rec.size);
    }
}

struct symbol_state {
    bool known;
    long value;
    bool operator==(const symbol_state &o) const {
        return known == o.known && (!known || value == o.value);
    }
};

std::vector<symbol_state> states_of(const run &r) {
    std::vector<symbol_state> states;
    for (const run_symbol &s : r.symbols)
        states.push_back(symbol_state{s.known, s.value});
    return states;
}

} // namespace

/* A string's characters, without its closing quote. */
data_item string_item(const source_image &image, const token &k) {
    std::size_t count = 0;
    const unsigned char *text = span_at(image, k.text, k.text_end, &count);
    if (count > 0 && text[count - 1] == TOK_STRING)
        --count;
    return data_item{true, text, count, 0};
}

/*
 * The first pass: walks until no symbol changes.  A chain of EQUs in reverse
 * order takes a walk for each; a value that changes on every walk, past as
 * many walks as there are definitions, is a cycle.
 */
std::size_t first_pass(run &r) {
    std::size_t definitions = 0;
    for (const run_symbol &s : r.symbols)
        definitions += s.definer != NO_INDEX;
    for (std::size_t passes = 1;; ++passes) {
        const std::vector<symbol_state> before = states_of(r);
        walk(r);
        const std::vector<symbol_state> after = states_of(r);
        if (after == before)
            return passes;
        if (passes <= definitions + 2)
            continue;
        for (std::size_t k = 0; k < after.size(); ++k)
            if (!(after[k] == before[k])) {
                r.symbols[k].diverged = true;
                r.symbols[k].known = false;
            }
        return passes;
    }
}

namespace {

struct lookup {
    const run *r;
    std::size_t file;
};

bool symbol_value(const void *context, unsigned index, long *value) {
    const lookup &l = *static_cast<const lookup *>(context);
    const run_symbol &s = l.r->symbols[l.r->file_ids[l.file][index]];
    *value = s.value;
    return s.known;
}

} // namespace

value_result value_of(const run &r, const run_record &rec, token_slice tokens) {
    lookup l{&r, rec.file};
    value_source values{symbol_value, &l, rec.address_known, rec.address};
    return evaluate(tokens, r.files[rec.file].image, values);
}

namespace {

/* The run's records and symbols, walked until nothing changes. */
void lay_out(run &r, std::size_t main, assembly &out) {
    if (main < r.files.size()) {
        std::vector<std::size_t> including{main};
        take_file(r, main, including);
    }
    take_definitions(r);
    out.passes = first_pass(r);
}

} // namespace

assembly assemble_run(const std::vector<program_file> &files, std::size_t main,
                      const include_finder &includes) {
    run r{files, includes, {}, {}, {}, std::vector<std::vector<std::size_t>>(files.size()), false};
    assembly out;
    lay_out(r, main, out);
    second_pass(r, out);
    return out;
}

assembly lay_out_run(const std::vector<program_file> &files, std::size_t main,
                     const include_finder &includes) {
    run r{files, includes, {}, {}, {}, std::vector<std::vector<std::size_t>>(files.size()), false};
    assembly out;
    lay_out(r, main, out);
    first_pass_result(r, out);
    return out;
}
