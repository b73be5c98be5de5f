#include "convert/addresses.h"

#include "convert/operands.h"
#include "convert/values.h"

namespace {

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

bool append_org(line &l, const record_fact &f, token_span operands, line_text &out) {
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
    const record_fact *f = fact_of(l);
    if (f == nullptr || operands.empty())
        return false;
    if (l.mnemonic == MN_ORG)
        return append_org(l, *f, operands, out);
    const bool space = l.mnemonic == MN_DS || l.mnemonic == MN_DEFS;
    /* An EQU without a label defines nothing, and is named as such. */
    const bool misread = l.mnemonic == MN_EQU
                             ? l.t.equ_of_later_symbols_misread && is_labelled(l.image, l.at)
                             : space && l.t.space_of_later_symbols_refused;
    if (!misread || !f->value_known || holds_comma(operands) ||
        !names_later_symbol(l, operands, false))
        return false;
    append_value(l, mnemonic, "", operands, f->value, out);
    return true;
}
