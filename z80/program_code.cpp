#include <iterator>

#include "z80/encode.h"
#include "z80/run.h"

namespace {

using E = assembly_error;

/* Why a symbol has no value: none found, a symbol that nothing defines, or a cycle. */
enum class why { not_found, undefined, cycle };

struct tracer {
    const run &r;
    std::vector<unsigned char> state; /* 0 not seen, 1 being traced, 2 traced */
    std::string about;
};

/* The run's symbols that the tokens of the record name. */
void add_symbols(const run &r, const run_record &rec, token_slice tokens,
                 std::vector<std::size_t> &out) {
    std::vector<unsigned> indexes;
    symbols_in(tokens, indexes);
    for (unsigned index : indexes)
        out.push_back(r.file_ids[rec.file][index]);
}

/* What the record's address depends on: the values of the ORGs and DSs before it that are not
 * known. */
void add_address_symbols(const run &r, const run_record &rec, std::vector<std::size_t> &out) {
    for (std::size_t c = rec.address_known ? NO_INDEX : rec.cause; c != NO_INDEX;) {
        const run_record &cause = r.records[c];
        add_symbols(r, cause, cause.values[0], out);
        c = cause.address_known ? NO_INDEX : cause.cause;
    }
}

why trace(tracer &t, std::size_t id) {
    const run_symbol &s = t.r.symbols[id];
    if (s.known || t.state[id] == 2)
        return why::not_found;
    t.about = s.name;
    if (s.definer == NO_INDEX)
        return why::undefined;
    if (s.diverged || t.state[id] == 1)
        return why::cycle;
    t.state[id] = 1;
    const run_record &rec = t.r.records[s.definer];
    std::vector<std::size_t> depends;
    if (rec.kind == record_kind::equ)
        add_symbols(t.r, rec, rec.values[0], depends);
    add_address_symbols(t.r, rec, depends);
    for (std::size_t d : depends) {
        why w = trace(t, d);
        if (w != why::not_found)
            return w;
    }
    t.state[id] = 2;
    t.about = s.name;
    return why::cycle;
}

struct laying {
    const run &r;
    assembly &out;
    assembled_record &rec;
};

void fail(laying &l, E e, const std::string &about = std::string()) {
    if (l.rec.error != E::none)
        return;
    l.rec.error = e;
    l.rec.symbol = about;
}

/* Names why the value is not known, or what else is wrong with it. */
void fail_value(laying &l, const run_record &rec, const value_result &v) {
    switch (v.error) {
    case value_error::none:
        return;
    case value_error::unknown_symbol: {
        /* An EQU in a cycle names itself: the cycle closes at its own symbol. */
        tracer t{l.r, std::vector<unsigned char>(l.r.symbols.size()), std::string()};
        const bool own = rec.kind == record_kind::equ && rec.defines;
        why w = trace(t, own ? rec.label : l.r.file_ids[rec.file][v.symbol]);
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

bool value(laying &l, const run_record &rec, token_slice tokens, long *out) {
    value_result v = value_of(l.r, rec, tokens);
    fail_value(l, rec, v);
    *out = v.value;
    return v.error == value_error::none;
}

bool has_value(operand_kind kind) {
    return kind == operand_kind::value || kind == operand_kind::at_value ||
           kind == operand_kind::at_ix_d || kind == operand_kind::at_iy_d;
}

void lay_instruction(laying &l, const run_record &rec) {
    operand o[2] = {{rec.kinds[0], 0}, {rec.kinds[1], 0}};
    for (std::size_t k = 0; k < 2; ++k)
        if (has_value(rec.kinds[k]) && !value(l, rec, rec.values[k], &o[k].value))
            return;
    encoding e = encode_instruction(rec.s.mnemonic, o[0], o[1], rec.address);
    if (e.error != encode_error::none)
        return fail(l, error_of(e.error));
    l.out.code.insert(l.out.code.end(), e.bytes, e.bytes + e.size);
}

void lay_data(laying &l, const run_record &rec) {
    const source_image &image = l.r.files[rec.file].image;
    std::vector<data_item> items;
    for (const token_slice &o : rec.s.operands) {
        data_item item{};
        if (o.count == 1 && o[0].kind == token_kind::string)
            item = string_item(image, o[0]);
        else if (!value(l, rec, o, &item.value)) {
            return;
        }
        items.push_back(item);
    }
    encode_error e = encode_data(rec.s.mnemonic, items.data(), items.size(), l.out.code);
    if (e != encode_error::none)
        fail(l, error_of(e));
}

void lay_record(const run &r, const run_record &rec, assembly &out) {
    out.records.push_back(assembled_record{
        rec.file, rec.offset, rec.line, rec.after_end, rec.address_known, rec.address, rec.size,
        out.code.size(), rec.value_known, rec.value & 0xFFFF, rec.error, rec.about});
    laying l{r, out, out.records.back()};
    if (rec.after_end)
        return;
    long v = 0;
    const bool placed = rec.size > 0 || rec.kind == record_kind::space ||
                        (rec.label != NO_INDEX && rec.kind != record_kind::equ);
    if (placed && !rec.address_known)
        fail(l, E::unknown_address);
    if (l.rec.error != E::none)
        return;
    if (rec.kind == record_kind::instruction)
        lay_instruction(l, rec);
    else if (rec.kind == record_kind::data || rec.kind == record_kind::space)
        lay_data(l, rec);
    else if (rec.kind == record_kind::org || (rec.kind == record_kind::equ && rec.defines))
        value(l, rec, rec.values[0], &v);
    if (l.rec.error != E::none)
        out.code.resize(l.rec.first);
}

} // namespace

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
    for (std::size_t id = 0; id < r.symbols.size(); ++id) {
        const std::size_t d = r.symbols[id].definer;
        absolute[id] = d != NO_INDEX && r.records[d].kind == record_kind::equ &&
                       !names_here(r.records[d].values[0]);
    }
    std::vector<unsigned> named;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t id = 0; id < r.symbols.size(); ++id) {
            if (!absolute[id])
                continue;
            const run_record &rec = r.records[r.symbols[id].definer];
            named.clear();
            symbols_in(rec.values[0], named);
            for (unsigned index : named)
                if (!absolute[r.file_ids[rec.file][index]]) {
                    absolute[id] = false;
                    changed = true;
                    break;
                }
        }
    }
    return absolute;
}

void take_symbols(const run &r, assembly &out) {
    const std::vector<bool> absolute = absolute_symbols(r);
    out.symbols.reserve(r.symbols.size());
    for (std::size_t id = 0; id < r.symbols.size(); ++id) {
        const run_symbol &s = r.symbols[id];
        const bool equ = s.definer != NO_INDEX && r.records[s.definer].kind == record_kind::equ;
        out.symbols.push_back(
            assembled_symbol{s.name, s.definer != NO_INDEX, s.known, s.known ? s.value : 0,
                             s.definer != NO_INDEX ? s.definer : NO_FILE, equ, absolute[id]});
    }
}

} // namespace

void second_pass(const run &r, assembly &out) {
    for (const run_record &rec : r.records)
        lay_record(r, rec, out);
    take_symbols(r, out);
}

void first_pass_result(const run &r, assembly &out) {
    out.records.reserve(r.records.size());
    for (const run_record &rec : r.records)
        out.records.push_back(assembled_record{
            rec.file, rec.offset, rec.line, rec.after_end, rec.address_known, rec.address, rec.size,
            0, rec.value_known, rec.value & 0xFFFF, rec.error, std::string()});
    take_symbols(r, out);
}

const assembled_symbol *find_symbol(const assembly &a, const std::string &name) {
    for (const assembled_symbol &s : a.symbols)
        if (s.name == name)
            return &s;
    return nullptr;
}
