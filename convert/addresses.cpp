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

bool holds_comma(token_span operands) {
    for (const token &k : operands)
        if (k.kind == token_kind::operator_char && operator_char(k.code) == ',')
            return true;
    return false;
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
    if (space && !f.value_known && names_open_symbol(l, operands)) {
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
    if (!misread || !f.value_known || holds_comma(operands) ||
        !names_later_symbol(l, operands, false))
        return false;
    append_value(l, mnemonic, "", operands, f.value, out);
    return true;
}
