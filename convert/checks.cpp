#include "convert/checks.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "convert/operands.h"
#include "convert/rewrites.h"
#include "convert/texts.h"
#include "convert/values.h"

namespace {

bool writes_mask(const target &t) {
    return spelling_of(t, binary_op::word_mod) == nullptr;
}

/* For a target without MOD, every MOD must be by a power of two, which is written as a mask. */
void check_mod(line &l, const expr_tree &tree, token_span items) {
    if (!writes_mask(l.t))
        return;
    for (const expr_node &x : tree.nodes)
        if (x.kind == node_kind::binary && x.op == binary_op::word_mod &&
            !divides_by_mask(tree, x.right, items))
            refuse(l, l.t.name,
                   " has no working MOD, and only MOD by a power of two can be written as a "
                   "mask");
}

bool is_division(const expr_node &x) {
    return x.kind == node_kind::binary &&
           (x.op == binary_op::divide || x.op == binary_op::word_mod);
}

bool is_zero(const line &l, const expr_tree &tree, int n, token_span items) {
    value_range v{};
    return range_of(tree, n, items, l.symbols.values, &v) && v.lo == 0 && v.hi == 0;
}

/* How the targets divide, as a message says it: "A divides ..., B and C with one". */
const std::string &divisions_told() {
    static const std::string told =
        titles_where(&target::divides_without_sign) +
        (count_where(&target::divides_without_sign) == 1 ? " divides" : " divide") +
        " in 16 bits without a sign, " + titles_where(&target::divides_without_sign, false) +
        " with one";
    return told;
}

/*
 * Names a division or MOD whose dividend or divisor may be negative or past
 * 16 bits, one by 0, and one by a symbol defined later for a target that
 * divides by it as by 0.
 */
void check_division(line &l, const expr_tree &tree, token_span items) {
    const symbol_values &values = l.symbols.values;
    for (const expr_node &x : tree.nodes) {
        if (!is_division(x))
            continue;
        if (!(divides_alike(tree, x.left, items, values) &&
              divides_alike(tree, x.right, items, values)))
            warn(l, "a division or MOD with a value that may be negative or past 16 bits: ",
                 divisions_told());
        if (is_zero(l, tree, x.right, items))
            warn(l, "a division or MOD by 0, which the targets answer otherwise, or refuse");
        if (l.t.divides_by_later_symbols_as_zero &&
            uses_unknown_later_symbol(l, tree, x.right, items))
            refuse(l, l.t.name, " divides by a symbol that is defined later in the file as by 0");
    }
}

/* The targets that need the operand of IM and RST known where the line stands, as told. */
const std::string &needing_it_told() {
    static const std::string told =
        titles_where(&target::needs_mode_and_restart_known) +
        (count_where(&target::needs_mode_and_restart_known) == 1 ? " needs" : " need") +
        " it known where the line stands";
    return told;
}

/* The values that the field takes, as a message names them. */
const char *values_of(value_field f) {
    return f == value_field::mode      ? "interrupt mode (0 to 2)"
           : f == value_field::restart ? "restart ($00 to $38, by 8)"
                                       : "bit number (0 to 7)";
}

bool takes(value_field f, unsigned value) {
    return f == value_field::mode      ? value <= 2
           : f == value_field::restart ? value <= 0x38 && value % 8 == 0
                                       : value <= 7;
}

/*
 * IM takes 0, 1 or 2, RST 0 to $38 by 8, and BIT, RES and SET a bit from 0
 * to 7; some assemblers need the mode and the restart before the line.
 */
void check_small_field(line &l, value_field f, const expr_tree &tree, token_span items) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.symbols.values, &v))
        return;
    if (v.lo != v.hi && f == value_field::bit) {
        warn(l, "the bit number may be outside 0 to 7: the value of a label, $ or a symbol "
                "without EQU is not known here");
        return;
    }
    if (v.lo != v.hi || uses_unknown_later_symbol(l, tree, tree.root, items)) {
        warn(l, "the operand of IM or RST has a value that is not known here, and ",
             needing_it_told());
        return;
    }
    unsigned value = static_cast<unsigned>(v.lo) & 0xFFFF;
    if (!takes(f, value))
        refuse(l, static_cast<long long>(value), " is no ", values_of(f));
}

/*
 * A displacement outside -128 to 127 is named, never wrapped into the byte:
 * an error where its value is known, in 16 bits, and a warning where it is
 * not known here and may not fit.
 */
void check_displacement(line &l, const expr_tree &tree, token_span items, const term_chain &chain) {
    value_range d{};
    if (chain.empty() || !displacement_range(l, tree, chain, items, &d))
        return;
    if (d.lo == d.hi) {
        int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.lo & 0xFFFF));
        if (!fits_displacement(v))
            refuse(l, "the displacement ", static_cast<long long>(v),
                   " is outside -128 to 127, which an index register's displacement can hold");
    } else if (!fits_displacement(static_cast<int>(std::max(d.lo, -129LL))) ||
               !fits_displacement(static_cast<int>(std::min(d.hi, 128LL)))) {
        warn(l, "the displacement may be outside -128 to 127: the value of a label, $ or a "
                "symbol without EQU is not known here");
    } else if (l.t.index_term_without_sign &&
               (chain[0]->op == binary_op::minus ? -d.hi : d.lo) < 0) {
        warn(l, l.t.name,
             " reads the term after the index register in 16 bits without a sign, and refuses it "
             "negative: the value of a label, $ or a symbol without EQU is not known here");
    }
}

/*
 * The size of DS and DEFS is 16 bits; one that may pass them, or is below 0
 * for certain, not known here, is named: z80asm makes more bytes of DS $+$
 * than its low 16 bits, and refuses a negative size.  A size that may be
 * negative, as L2-L1 of two labels may, is not.
 */
void check_size(line &l, const expr_tree &tree, token_span items) {
    value_range v{};
    if (run_range(l, tree, tree.root, items, &v) && v.lo != v.hi && (v.hi > 0xFFFF || v.hi < 0))
        warn(l, "the size may lie outside 0 to 65535: the value of a label, $ or a symbol "
                "without EQU is not known here");
}

/* A target that takes $ only added to a value cannot express it otherwise: $*2, -$, 5-$. */
void check_here(line &l, const expr_tree &tree, token_span items) {
    int count = 0;
    if (!l.t.here_only_added || !holds_here_anywhere(tree, tree.root, items))
        return;
    if (!here_in_sums(tree, tree.root, items, 1, &count) ||
        (!here_in_order(tree, items) && !here_plus_known(l, tree, items, nullptr)))
        refuse(l, l.t.name,
               " takes $ only once and added to a value, not taken away, negated, multiplied, "
               "divided or in a word operator");
}

/*
 * Whether the token is an address to the assembler: $, or a symbol whose
 * name the first record that defines it gives to a line other than an EQU.
 */
bool is_address(const line &l, const token &k) {
    if (is_operand(k, OP_HERE))
        return true;
    if (k.kind != token_kind::symbol || k.value >= l.symbols.labels.size())
        return false;
    const symbol_label &label = l.symbols.labels[k.value];
    return label.at != NOT_LABELLED && !label.equ;
}

bool holds_label(const line &l, const expr_tree &tree, token_span items) {
    for (const expr_node &x : tree.nodes)
        if (x.kind == node_kind::leaf && items[x.item].kind == token_kind::symbol &&
            is_address(l, items[x.item]))
            return true;
    return false;
}

bool is_address_of_line(const void *l, const token &k) {
    return is_address(*static_cast<const line *>(l), k);
}

/*
 * A target that takes a label only in a sum cannot express L*2, L MOD 8,
 * -L or 5-L, though it takes L2-L1 in any of them, as a number.
 */
void check_labels_in_sums(line &l, const expr_tree &tree, token_span items) {
    int count = 0;
    if (!l.t.labels_only_in_sums || !holds_label(l, tree, items) ||
        addresses_in_order(tree, tree.root, items, address_test{is_address_of_line, &l}, &count))
        return;
    refuse(l, l.t.name,
           " takes a label only added, or taken away where another is added: not negated, "
           "multiplied, divided or in a word operator");
}

/* The leaf that an expression starts with, through its left operands and groups. */
const expr_node &first_leaf(const expr_tree &tree, int n) {
    const expr_node *x = &tree.nodes[static_cast<std::size_t>(n)];
    while (x->kind != node_kind::leaf)
        x = &tree.nodes[static_cast<std::size_t>(x->left)];
    return *x;
}

/*
 * (IX...) or (IY...) that is no index register plus or minus a displacement,
 * (IX-0 OR 1) or (IX*2), means no instruction that the targets agree on.
 */
void check_index_shape(line &l, const expr_tree &tree, token_span items, const term_chain &chain) {
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind != node_kind::group)
        return;
    const token &first = items[first_leaf(tree, root.left).item];
    bool indexed = is_operand(first, OP_IX) || is_operand(first, OP_IY);
    const expr_node &inner = tree.nodes[static_cast<std::size_t>(root.left)];
    if (indexed && inner.kind != node_kind::leaf && chain.empty())
        refuse(l, "the index (", operand_text(first.code),
               "...) is no index register plus or minus a displacement");
}

/*
 * A register or a condition is an operand alone, alone in one pair of
 * parentheses, (HL) or (C), or the index register of (IX+d).  In an
 * expression, +B, B+0, ((HL)) or RET +Z, it is no operand of any
 * instruction: GNU as takes +B and ((HL)) as B and (HL), z80asm B+0 as B
 * and RET +Z as RET; pasmo refuses them.  The index's own check names a
 * misplaced index register inside the parentheses.
 */
void check_registers_alone(line &l, const expr_tree &tree, token_span items) {
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    const int inside = root.kind == node_kind::group ? root.left : -1;
    const expr_node *index = nullptr;
    if (inside >= 0) {
        const expr_node &first = first_leaf(tree, inside);
        if (is_operand(items[first.item], OP_IX) || is_operand(items[first.item], OP_IY))
            index = &first;
    }
    for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
        const expr_node &x = tree.nodes[n];
        if (x.kind != node_kind::leaf || !is_register_or_condition(items[x.item]) ||
            static_cast<int>(n) == inside || &x == index)
            continue;
        refuse(l, operand_text(items[x.item].code),
               " stands in an expression, which no instruction takes: a register or a condition "
               "is an operand alone, or alone in parentheses");
        return;
    }
}

/* Whether the line is a JR or a DJNZ for a target whose relative jumps reach only a label or $. */
bool jumps_to_labels_only(const line &l) {
    return l.t.relative_jumps_to_labels_only && (l.mnemonic == MN_JR || l.mnemonic == MN_DJNZ);
}

/*
 * A target whose JR and DJNZ reach only a label or $ cannot jump to an
 * address of an EQU.  For the operand of such a jump.
 */
void check_relative_jump(line &l, const expr_tree &tree, token_span items) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.symbols.values, &v) || v.lo != v.hi)
        return;
    refuse(l, l.t.name,
           " makes a relative jump only to a label or to $ plus a value, not to an address that "
           "a number or an EQU gives");
}

/*
 * JR and DJNZ reach from 128 bytes back to 127 on from the end of their two
 * bytes; where the run's addresses give the target, a jump past that is an
 * error, whether a label, an EQU or a number gives it.
 */
void check_reach(line &l, const expr_tree &tree, token_span items) {
    const line_fact f = fact_of(l);
    if (!f.in_run || !f.address_known)
        return;
    const long long here = f.address;
    value_range v{};
    if (!range_of(tree, tree.root, items, l.symbols.exact, &v, &here) || v.lo != v.hi)
        return;
    long long distance = (v.lo - (here + 2)) & 0xFFFF;
    if (distance >= 0x8000)
        distance -= 0x10000;
    if (distance < -128 || distance > 127)
        refuse(l, mnemonic_text(l.mnemonic),
               " reaches from 128 bytes back to 127 on from its end; ", v.lo & 0xFFFF, " is ",
               distance, " from it");
}

std::string described(line &l, const expr_tree &tree, token_span items) {
    line_text text;
    describe_expression(tree, items, l.t, leaves(l), text);
    return std::string(text_of(text));
}

/*
 * The byte operands: every item of DB and DEFB, and the value that LD writes
 * to an 8-bit register or to memory, or that ADD, ADC, SUB, SBC, AND, XOR, OR
 * and CP take, after A or alone.
 */
bool is_byte_register_or_memory(token_span operand) {
    if (operand.size() == 1)
        return operand[0].kind == token_kind::operand && operand[0].code >= OP_A &&
               operand[0].code <= OP_L;
    return operand.size() >= 3 && operand[0].kind == token_kind::operator_char &&
           operator_char(operand[0].code) == '(' &&
           (is_operand(operand[1], OP_HL) || is_operand(operand[1], OP_IX) ||
            is_operand(operand[1], OP_IY));
}

bool is_register_a(token_span operand) {
    return operand.size() == 1 && is_operand(operand[0], OP_A);
}

/* A byte takes 0 to 255, and -128 to -1 as 16 bits read them. */
bool fits_byte(long long v) {
    unsigned v16 = static_cast<unsigned>(v) & 0xFFFF;
    return v16 <= 0xFF || v16 >= 0xFF80;
}

bool holds_here(token_span operand) {
    for (const token &k : operand)
        if (is_operand(k, OP_HERE))
            return true;
    return false;
}

} // namespace

bool is_register_or_condition(const token &k) {
    return k.kind == token_kind::operand && k.code != OP_HERE &&
           (k.code < OP_AND || k.code > OP_MOD);
}

bool is_small_field(value_field f) {
    return f == value_field::mode || f == value_field::restart || f == value_field::bit;
}

void check_leaf(line &l, value_field f, const expr_tree &tree, token_span items) {
    if (is_small_field(f))
        check_small_field(l, f, tree, items);
    if (jumps_to_labels_only(l))
        check_relative_jump(l, tree, items);
    if (l.mnemonic == MN_JR || l.mnemonic == MN_DJNZ)
        check_reach(l, tree, items);
}

void check_operand(line &l, value_field f, const expr_tree &tree, token_span items,
                   const term_chain &chain) {
    check_mod(l, tree, items);
    check_division(l, tree, items);
    check_displacement(l, tree, items, chain);
    check_here(l, tree, items);
    check_labels_in_sums(l, tree, items);
    if (is_small_field(f))
        check_small_field(l, f, tree, items);
    if (f == value_field::size)
        check_size(l, tree, items);
    check_index_shape(l, tree, items, chain);
    check_registers_alone(l, tree, items);
    if (jumps_to_labels_only(l))
        check_relative_jump(l, tree, items);
    if (l.mnemonic == MN_JR || l.mnemonic == MN_DJNZ)
        check_reach(l, tree, items);
}

void check_order(line &l, std::string_view written, const expr_tree &read, token_span items) {
    /*
     * With one binary operator at most, every order of binding reads the
     * tokens alike; two take five nodes at least, two operators and three
     * operands.
     */
    if (read.nodes.size() < 5)
        return;
    std::size_t operators = 0;
    for (const expr_node &x : read.nodes)
        operators += x.kind == node_kind::binary;
    if (operators < 2)
        return;
    expr_tree &ltr = l.scratch.left_to_right;
    if (!parse_expression(items, nullptr, &ltr) || same_shape(read, ltr))
        return;
    std::uint16_t a = 0, b = 0;
    bool numbers = value_of(read, items, &a) && value_of(ltr, items, &b);
    if (numbers && a == b)
        return;
    std::string text = std::string(l.t.name) + " reads " + std::string(written) + " as " +
                       described(l, read, items);
    /* Both readings as the user would write them, so that parentheses can say which is meant. */
    text += (numbers ? " = " + std::to_string(a) : "") + "; from left to right it is " +
            described(l, ltr, items) + (numbers ? " = " + std::to_string(b) : "");
    warn(l, text);
}

value_field field_of(const line &l, const operand_list &operands, std::size_t i) {
    const unsigned m = l.mnemonic;
    if (m == MN_DB || m == MN_DEFB)
        return value_field::byte;
    if (m == MN_IM || m == MN_RST)
        return i == 0 ? (m == MN_IM ? value_field::mode : value_field::restart)
                      : value_field::other;
    if (m == MN_DS || m == MN_DEFS)
        return i == 0 ? value_field::size : value_field::byte;
    if (operands.size() != 2)
        return operands.size() == 1 && m >= MN_ADD && m <= MN_CP ? value_field::byte
                                                                 : value_field::other;
    if (m >= MN_BIT && m <= MN_SET)
        return i == 0 ? value_field::bit : value_field::other;
    if ((m == MN_IN && i == 1 && is_register_a(operands[0])) ||
        (m == MN_OUT && i == 0 && is_register_a(operands[1])))
        return value_field::port;
    bool byte = (m == MN_LD || (m >= MN_ADD && m <= MN_CP)) && i == 1 &&
                is_byte_register_or_memory(operands[0]);
    return byte ? value_field::byte : value_field::other;
}

namespace {

/* The value, written so, does not fit a byte: shown beside the text where the text is no number. */
void refuse_byte(line &l, std::string_view written, long long value) {
    const std::string number = std::to_string(value);
    const bool plain = written == number || written == "(" + number + ")";
    refuse(l, written, plain ? "" : " (" + number + ")",
           " does not fit in a byte: write a value from -128 to 255");
}

} // namespace

void check_byte(line &l, value_field f, std::string_view written, const expr_tree &tree,
                token_span items) {
    value_range v{};
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    /*
     * In an instruction (n) is memory but for a port, whose parentheses are
     * the instruction's; in DB and DS's fill it is a value.
     */
    const bool port = f == value_field::port;
    const bool data = is_data_directive(l.mnemonic) || l.mnemonic == MN_DS || l.mnemonic == MN_DEFS;
    if (port && root.kind == node_kind::group && written.size() >= 2)
        written = written.substr(1, written.size() - 2);
    /* Where the run's assembly knows every value of it, a value is certain, or an error. */
    if ((!data && (root.kind == node_kind::group) != port) ||
        !run_range(l, tree, port ? root.left : tree.root, items, &v))
        return;
    if (v.lo == v.hi) {
        if (!fits_byte(v.lo))
            refuse_byte(l, written, v.lo);
    } else if (v.lo < -128 || v.hi > 0xFF) {
        warn(l, written,
             " may not fit in a byte: the value of a label, $ or a symbol without EQU is not "
             "known here");
    }
}

void check_here_in_items(line &l, const operand_list &operands) {
    if (!l.t.here_is_the_items_address || !is_data_directive(l.mnemonic))
        return;
    for (std::size_t i = 1; i < operands.size(); ++i)
        if (holds_here(operands[i]))
            warn(l, l.t.name,
                 " reads $ in an item after the first as that item's own address, not the "
                 "statement's");
}
