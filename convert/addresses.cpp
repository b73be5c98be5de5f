#include "convert/addresses.h"

#include <vector>

#include "convert/names.h"
#include "convert/operands.h"
#include "convert/values.h"

namespace {

/* Whether the tokens name a symbol that the run defines but whose value it leaves open. */
bool names_open_symbol(const line &l, token_span operands) {
    const std::vector<symbol_fact> &facts = l.symbols.facts->symbols;
    for (const token &k : operands)
        if (k.kind == token_kind::symbol && k.value < facts.size() &&
            facts[k.value].defined_at != NEVER_DEFINED && !facts[k.value].known)
            return true;
    return false;
}

/* An EQU whose value depends on itself, through EQUs of any file of the run, is an error. */
bool refuse_cycle(line &l) {
    record_reader r = open_record(l.image, l.at);
    const unsigned own = read_label(r);
    const std::vector<symbol_fact> &facts = l.symbols.facts->symbols;
    if (own >= facts.size() || !facts[own].cyclic)
        return false;
    refuse(l, "the value of ", defined_name(l.image, l.t, own), " depends on itself");
    return true;
}

/* Whether a fill names a symbol or $, which is no number alone. */
bool holds_no_number(token_span items) {
    for (const token &k : items)
        if (k.kind == token_kind::symbol || is_operand(k, OP_HERE))
            return true;
    return false;
}

/* Whether the tokens are one value that numbers alone give, as the target reads them. */
bool known_from_numbers(line &l, token_span items) {
    expr_tree &tree = l.scratch.tree;
    long long value = 0;
    return parse_expression(items, bindings_of(l.t), &tree) && known_value(l, tree, items, &value);
}

/* Writes `mnemonic value`, with what the operands say kept for the line's comment. */
void append_value(line &l, std::string_view mnemonic, std::string_view kept, token_span operands,
                  long value, line_text &out) {
    line_text &meant = l.scratch.meant;
    meant.size = 0;
    meant += kept;
    append_operands(l, operands, meant);
    out += mnemonic;
    out += '\t';
    append_part(out, static_cast<long long>(value));
}

/* "$8000", as the messages give addresses. */
std::string address_text(long value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "$";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

bool append_org(line &l, const line_fact &f, token_span operands, line_text &out) {
    if (names_later_symbol(l, operands, true)) {
        warn(l, "ORG names a symbol defined later, so that its address depends on the code "
                "after it");
        return false;
    }
    if (!f.address_known || !f.value_known)
        return false;
    if (f.value < f.address) {
        const std::string told = "ORG moves back from " + address_text(f.address) + " to " +
                                 address_text(f.value) + ", so that later code lands on earlier";
        if (l.t.org_backwards_refused)
            refuse(l, told, ", which ", l.t.title, " refuses");
        else
            warn(l, told);
        return false;
    }
    if (f.value == f.address || !l.t.org_gap_left_out || !f.bytes_before)
        return false;
    if (is_labelled(l.image, l.at)) {
        refuse(l, l.t.title,
               " leaves no gap where ORG moves forward, and DS in its place would "
               "give the label the address before the gap");
        return false;
    }
    append_value(l, "DEFS", "ORG ", operands, f.value - f.address, out);
    return true;
}

} // namespace

bool append_by_address(line &l, std::string_view mnemonic, token_span operands, line_text &out) {
    const bool space = l.mnemonic == MN_DS || l.mnemonic == MN_DEFS;
    if (l.mnemonic != MN_ORG && l.mnemonic != MN_EQU && !space)
        return false;
    const line_fact f = fact_of(l);
    if (!f.in_run || operands.empty())
        return false;
    if (l.mnemonic == MN_ORG)
        return append_org(l, f, operands, out);
    if (l.mnemonic == MN_EQU && !f.value_known && is_labelled(l.image, l.at) && refuse_cycle(l))
        return false;
    /* DS's size stands before its fill, if it has one; EQU and ORG have one operand. */
    operand_list &parts = l.scratch.operands;
    split_operands(operands, parts);
    const std::size_t count = parts.size();
    const token_span first = parts[0];
    const bool filled = space && count == 2;
    const token_span fill = filled ? parts[1] : token_span(operands.begin(), 0);
    if (space && !f.value_known && names_open_symbol(l, first)) {
        if (l.t.space_sized_where_it_stands)
            refuse(l, "the size of ", mnemonic,
                   " rests on the addresses of labels after it, which ", l.t.title,
                   " needs known where the line stands");
        else
            refuse(l, "the size of ", mnemonic,
                   " has no one value: it rests on the addresses of labels after it, which rest "
                   "on it");
        return false;
    }
    /* An EQU without a label defines nothing, and is named as such. */
    const bool misread = l.mnemonic == MN_EQU
                             ? l.t.equ_of_later_symbols_misread && is_labelled(l.image, l.at)
                             : space && l.t.space_of_later_symbols_refused;
    const bool fill_refused = filled && l.t.fill_of_later_space_refused && holds_no_number(fill) &&
                              !known_from_numbers(l, first);
    const bool by_value = (misread && names_later_symbol(l, first, false)) || fill_refused;
    if (!by_value || !f.value_known || (count > 1 && !filled))
        return false;
    append_value(l, mnemonic, "", operands, f.value, out);
    if (filled) {
        out += ',';
        append_operands(l, fill, out, 1);
    }
    return true;
}
