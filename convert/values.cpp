#include "convert/values.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "convert/names.h"
#include "convert/statement.h"

namespace {

/* Defined later in the run's order, which the INCLUDEs give, or else in the file's. */
bool defined_later(const line &l, unsigned index) {
    const record_fact *here = kept_fact(*l.symbols.facts, l.number);
    const std::vector<symbol_fact> &facts = l.symbols.facts->symbols;
    if (here != nullptr && index < facts.size())
        return facts[index].defined_at != NEVER_DEFINED &&
               facts[index].defined_at > order_of(*here);
    const std::vector<symbol_label> &labels = l.symbols.labels;
    return index < labels.size() && labels[index].at != NOT_LABELLED && labels[index].at > l.at;
}

/* The record's mnemonic, read up to it, or 0 for a record without one. */
unsigned mnemonic_of(record_reader &r) {
    while (r.q < r.end) {
        token k = read_token(r);
        if (k.kind == token_kind::mnemonic)
            return k.code;
    }
    return 0;
}

/*
 * Of the labelled EQU records, those whose symbol no other record labels, in
 * the file's order; `labels` counts each symbol's labels, up to 2.
 */
std::vector<std::size_t> equ_records(const source_image &image,
                                     const std::vector<unsigned char> &labels,
                                     const std::vector<std::size_t> &equs) {
    std::vector<std::size_t> records;
    for (std::size_t p : equs) {
        record_reader r = open_record(image, p);
        if (labels[read_label(r)] == 1)
            records.push_back(p);
    }
    return records;
}

/*
 * Takes in the value of the symbol that the EQU of the record at p gives,
 * where it is known exactly; returns whether it did.
 */
bool equ_value(const source_image &image, std::size_t p, const target &t, file_symbols &symbols,
               line_scratch &scratch) {
    symbol_values &values = symbols.values;
    record_reader r = open_record(image, p);
    unsigned index = read_label(r);
    if (value_of_symbol(values, index) != nullptr)
        return false;
    line_messages ignored;
    line l{image, t, ignored, scratch, symbols, p, 0, 0, 0};
    read_statement(r, l, scratch.read);
    std::vector<token> &items = scratch.meaningful;
    items.clear();
    for (const token &k : span_of(scratch.read.operands))
        if (k.kind != token_kind::nothing)
            items.push_back(k);
    expr_tree &tree = scratch.tree;
    value_range v{};
    if (!parse_expression(items, bindings_of(t), &tree) ||
        !range_of(tree, tree.root, items, values, &v) || v.lo != v.hi)
        return false;
    give_value(values, index, v.lo);
    return true;
}

/* What the first walk over the records gathers, besides the symbols themselves. */
struct first_walk {
    std::unordered_map<std::string, symbol_label> first_of_name;
    /* Each symbol's labels, counted up to 2. */
    std::vector<unsigned char> count;
    std::vector<std::size_t> labelled_equs;
    std::size_t number;
};

/* Takes in the label of the record at p, the file's line `number`, which `equ` says is an EQU. */
void take_label(const source_image &image, const target &t, std::size_t p, bool equ, first_walk &w,
                file_symbols &symbols) {
    record_reader r = open_record(image, p);
    unsigned index = read_label(r);
    if (index >= w.count.size()) {
        w.count.resize(index + 1);
        symbols.labels.resize(index + 1);
    }
    w.count[index] = static_cast<unsigned char>(std::min(w.count[index] + 1, 2));
    symbol_label &label = symbols.labels[index];
    if (label.at != NOT_LABELLED)
        return;
    /* Two symbols written under one name meet: the first record that defines the name is kept. */
    symbol_label first{p, p, w.number, equ};
    label = w.first_of_name.emplace(defined_name(image, t, index), first).first->second;
    label.at = p;
}

/* Of the EQU records, those that the run's assembly finds to be of numbers alone. */
std::vector<std::size_t> absolute_equs(const source_image &image, const run_facts &facts,
                                       std::vector<std::size_t> equs) {
    if (facts.symbols.empty())
        return equs;
    std::size_t kept = 0;
    for (std::size_t p : equs) {
        record_reader r = open_record(image, p);
        const unsigned index = read_label(r);
        if (index < facts.symbols.size() && facts.symbols[index].absolute &&
            facts.symbols[index].known)
            equs[kept++] = p;
    }
    equs.resize(kept);
    return equs;
}

/*
 * The symbols that the run's EQUs of numbers alone define, each worked out
 * as the target reads its EQU, where the file holds it, else as the run's
 * assembly gives it.  Each walk takes in the EQUs whose symbols the walks
 * before worked out; the run's fixpoint says which will be, so a walk that
 * takes in none ends them.
 */
void take_values(const source_image &image, const target &t, const std::vector<std::size_t> &equs,
                 file_symbols &symbols, line_scratch &scratch) {
    const std::vector<symbol_fact> &facts = symbols.facts->symbols;
    std::vector<bool> own(facts.size());
    for (std::size_t p : equs) {
        record_reader r = open_record(image, p);
        const unsigned index = read_label(r);
        if (index < own.size())
            own[index] = true;
    }
    for (std::size_t i = 0; i < facts.size(); ++i)
        if (!own[i] && facts[i].equ && facts[i].absolute && facts[i].known)
            give_value(symbols.values, static_cast<unsigned>(i), facts[i].value);
    std::vector<std::size_t> left = equs;
    for (bool more = true; more && !left.empty();) {
        more = false;
        std::size_t kept = 0;
        for (std::size_t p : left)
            if (equ_value(image, p, t, symbols, scratch))
                more = true;
            else
                left[kept++] = p;
        left.resize(kept);
    }
}

} // namespace

bool is_labelled_equ(const source_image &image, std::size_t p) {
    record_reader r = open_record(image, p);
    read_label(r);
    return mnemonic_of(r) == MN_EQU;
}

file_symbols symbols_of(const source_image &image, const target &t, line_scratch &scratch,
                        const run_facts &facts) {
    file_symbols symbols;
    symbols.facts = &facts;
    first_walk w{{}, {}, {}, 0};
    walk_records(image, [&](std::size_t p) {
        ++w.number;
        if (is_labelled(image, p)) {
            const bool equ = is_labelled_equ(image, p);
            take_label(image, t, p, equ, w, symbols);
            if (equ)
                w.labelled_equs.push_back(p);
        }
        return true;
    });
    take_values(image, t, absolute_equs(image, facts, equ_records(image, w.count, w.labelled_equs)),
                symbols, scratch);
    /* The EQUs' values as the target reads them, and every other value that the run knows. */
    symbols.exact = symbols.values;
    for (std::size_t i = 0; i < symbols.facts->symbols.size(); ++i)
        if (symbols.facts->symbols[i].known &&
            value_of_symbol(symbols.values, static_cast<unsigned>(i)) == nullptr)
            give_value(symbols.exact, static_cast<unsigned>(i), symbols.facts->symbols[i].value);
    return symbols;
}

line_fact fact_of(const line &l) {
    return fact_of_line(*l.symbols.facts, l.number);
}

bool names_later_symbol(const line &l, token_span items, bool with_value) {
    for (const token &k : items)
        if (k.kind == token_kind::symbol && defined_later(l, k.value) &&
            (with_value || value_of_symbol(l.symbols.values, k.value) == nullptr))
            return true;
    return false;
}

bool uses_unknown_later_symbol(const line &l, const expr_tree &tree, int n, token_span items) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    if (x.kind == node_kind::leaf) {
        const token &k = items[x.item];
        return k.kind == token_kind::symbol && defined_later(l, k.value) &&
               value_of_symbol(l.symbols.values, k.value) == nullptr;
    }
    if (x.kind == node_kind::binary && uses_unknown_later_symbol(l, tree, x.right, items))
        return true;
    return uses_unknown_later_symbol(l, tree, x.left, items);
}

/*
 * A symbol whose EQU comes later in the file, and whose value is known, is
 * written as that value: z80asm reads such a symbol as 0 in IM and in
 * another EQU, and divides by it as by 0; pasmo refuses it in IM and RST;
 * GNU as refuses it negative in a byte, in a product, or added to $.
 */
bool write_later_symbol(const line &l, unsigned index, line_text &out) {
    const long long *known = value_of_symbol(l.symbols.values, index);
    if (known == nullptr || !defined_later(l, index))
        return false;
    /* The exact value, which every later step works on as it would on the symbol's. */
    long long v = *known;
    if (v < 0)
        out += "(0-";
    append_part(out, v < 0 ? -v : v);
    if (v < 0)
        out += ')';
    return true;
}

bool known_value(const line &l, const expr_tree &tree, token_span items, long long *value) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.symbols.values, &v) || v.lo != v.hi)
        return false;
    *value = v.lo & 0xFFFF;
    return true;
}

bool run_range(const line &l, const expr_tree &tree, int n, token_span items, value_range *v) {
    if (!range_of(tree, n, items, l.symbols.values, v))
        return false;
    if (v->lo == v->hi)
        return true;
    const line_fact fact = fact_of(l);
    const long long here = fact.address;
    value_range exact{};
    if (fact.in_run && fact.address_known &&
        range_of(tree, n, items, l.symbols.exact, &exact, &here) && exact.lo == exact.hi)
        *v = exact;
    return true;
}
