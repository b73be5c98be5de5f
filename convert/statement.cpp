#include "convert/statement.h"

#include <algorithm>
#include <string>

#include "convert/addresses.h"
#include "convert/checks.h"
#include "convert/operands.h"
#include "convert/texts.h"
#include "convert/values.h"

namespace {

void push(token_run &run, const token &k) {
    copy_token(run.tokens[run.count++], k);
}

/* A string of one character and its closing quote holds the character's code as its value. */
void give_character_value(const source_image &image, token &k) {
    if (k.text_end == k.text + 2 && k.text_end <= image.length &&
        byte_at(image, k.text + 1) == TOK_STRING)
        k.value = CHARACTER_VALUE | byte_at(image, k.text);
}

bool is_char(const token &k, char c) {
    return k.kind == token_kind::operator_char && operator_char(k.code) == c;
}

bool is_comma(const token &k) {
    return is_char(k, ',');
}

/* (C) from item `from` on, the port that IN and OUT reach by C. */
bool is_port_c(token_span items, std::size_t from) {
    return items.size() >= from + 3 && is_char(items[from], '(') &&
           is_operand(items[from + 1], OP_C) && is_char(items[from + 2], ')');
}

/* Whether the items are 0 for certain, as the run's assembly reads them. */
bool is_zero(line &l, token_span items) {
    expr_tree &tree = l.scratch.tree;
    value_range v{};
    return parse_expression(items, bindings_of(l.t), &tree) &&
           run_range(l, tree, tree.root, items, &v) && v.lo == 0 && v.hi == 0;
}

/*
 * OUT (C),n is the undocumented ED 71 where n is 0, and no instruction
 * otherwise; z80asm takes it only with 0 written so, and it is written so,
 * with the operand as it stands in the line's comment.
 */
bool append_out_zero(line &l, std::string_view mnemonic, token_span operands, line_text &out) {
    const token_span value(operands.begin() + 4, operands.size() - 4);
    if (!l.t.has_out_zero || !is_zero(l, value)) {
        if (l.t.has_out_zero)
            refuse(l, "OUT (C) takes 0 alone, the undocumented ED 71: this value is not 0 for "
                      "certain");
        else
            refuse(l, l.t.title, " has no OUT (C),0, the undocumented ED 71");
        return false;
    }
    if (value.size() != 1 || value[0].kind != token_kind::number || value[0].code != TOK_DECIMAL) {
        line_text &meant = l.scratch.meant;
        meant.size = 0;
        append_operands(l, operands, meant);
    }
    out += mnemonic;
    out += "\t(C),0";
    return true;
}

/*
 * The undocumented IN (C), ED 70, and OUT (C),0, ED 71: each assembler
 * spells them its own way, or has no spelling, and the line is named.
 * Returns whether the line is written.
 */
bool append_port_by_c(line &l, std::string_view mnemonic, token_span operands, line_text &out) {
    const bool in = l.mnemonic == MN_IN && operands.size() == 3 && is_port_c(operands, 0);
    if (in && l.t.in_to_flags != nullptr) {
        out += mnemonic;
        out += '\t';
        out += l.t.in_to_flags;
        return true;
    }
    if (in) {
        refuse(l, l.t.title, " has no IN (C), the undocumented ED 70");
        return false;
    }
    const bool out_value = l.mnemonic == MN_OUT && operands.size() >= 5 && is_port_c(operands, 0) &&
                           is_comma(operands[3]) &&
                           !(operands.size() == 5 && is_register_or_condition(operands[4]));
    return out_value && append_out_zero(l, mnemonic, operands, out);
}

/* EX AF,AF': the file keeps the apostrophe as a byte that means nothing, or leaves it out. */
bool is_ex_af(const line &l, token_span items) {
    return l.mnemonic == MN_EX && items.size() == 3 && is_operand(items[0], OP_AF) &&
           is_comma(items[1]) && is_operand(items[2], OP_AF);
}

std::string_view mnemonic_for(line &l) {
    if (l.mnemonic == MN_SHIFT) {
        warn(l, "??? is written as ", l.t.shift,
             ", the undocumented shift CB 30-37 that its place among the shifts suggests; the "
             "file does not say which instruction it is",
             (l.t.shift_option != nullptr
                  ? std::string("; ") + l.t.title + " takes it only with " + l.t.shift_option
                  : std::string()));
        return l.t.shift;
    }
    if (!has_mnemonic_text(l.mnemonic))
        refuse(l, "the keyword value ", hex_byte(l.mnemonic), " has no text in qelmar2's tables");
    if (l.mnemonic == MN_DM && !l.t.has_dm)
        return "DEFM";
    return mnemonic_view(l.mnemonic);
}

/*
 * The items without the bytes that mean nothing, each of which is named,
 * into the scratch's tokens, which the span returned shows.
 */
token_span without_bytes_that_mean_nothing(line &l, token_span items) {
    std::vector<token> &kept = l.scratch.meaningful;
    kept.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool apostrophe =
            items[i].code == TOK_APOSTROPHE && i > 0 && is_operand(items[i - 1], OP_AF);
        if (items[i].kind != token_kind::nothing)
            kept.push_back(items[i]);
        else if (!apostrophe || l.mnemonic != MN_EX)
            warn(l, "the byte ", hex_byte(items[i].code),
                 " means nothing in a statement and is left out");
    }
    return kept;
}

/*
 * The run's tokens that mean something: the run itself where the statement
 * holds no byte that means nothing, else a copy in the scratch, which the
 * next call reuses.
 */
token_span meaningful_tokens(line &l, const token_run &run, bool holds_nothing) {
    token_span items = span_of(run);
    if (!holds_nothing || std::none_of(items.begin(), items.end(), [](const token &k) {
            return k.kind == token_kind::nothing;
        }))
        return items;
    return without_bytes_that_mean_nothing(l, items);
}

} // namespace

void read_statement(record_reader &r, line &l, statement &s) {
    s.before.count = 0;
    s.operands.count = 0;
    s.comment = token{};
    s.has_mnemonic = s.has_comment = s.tab_before_comment = s.holds_nothing = false;
    while (r.q < r.end) {
        token k = read_token(r);
        s.holds_nothing = s.holds_nothing || k.kind == token_kind::nothing;
        if (k.kind == token_kind::comment) {
            s.comment = k;
            s.has_comment = true;
            s.tab_before_comment = tab_before_comment(r);
        } else if (k.kind == token_kind::mnemonic) {
            s.has_mnemonic = true;
            l.mnemonic = k.code;
        } else {
            if (k.kind == token_kind::string)
                give_character_value(r.image, k);
            push(s.has_mnemonic ? s.operands : s.before, k);
        }
    }
}

void append_before(line &l, const statement &s, line_text &out) {
    if (s.before.count == 0)
        return;
    const token_span kept = meaningful_tokens(l, s.before, s.holds_nothing);
    if (kept.empty())
        return;
    refuse(l, "the line holds a number, string or operator before its mnemonic");
    append_as_they_stand(l, kept, out);
}

void append_statement(line &l, const statement &s, line_text &out) {
    token_span operands = meaningful_tokens(l, s.operands, s.holds_nothing);
    const std::string_view mnemonic = mnemonic_for(l);
    if (is_ex_af(l, operands)) {
        out += mnemonic;
        out += "\tAF,AF'";
        return;
    }
    if (append_by_address(l, mnemonic, operands, out) ||
        append_port_by_c(l, mnemonic, operands, out))
        return;
    if (l.mnemonic == MN_GLOBAL && !l.t.has_global) {
        out += "; GLOBAL ";
    } else {
        out += mnemonic;
        out += '\t';
    }
    append_operands(l, operands, out);
    /*
     * A line that no rule above named may still be no instruction, which the
     * assemblers do not all refuse: z80asm takes LD A,B,5 as LD A,B and pasmo
     * RET 5 as RET, and GNU as makes five NOPs of NOP 5.
     */
    if (!holds_error(l.messages, l.first_message) && is_no_instruction(*l.symbols.facts, l.number))
        refuse(l, "no Z80 instruction takes these operands");
}
