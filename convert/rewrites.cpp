#include "convert/rewrites.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "convert/checks.h"
#include "convert/operands.h"
#include "convert/values.h"

namespace {

/* The chain of node n into `chain`; it is left empty unless IX or IY leads. */
void index_chain(const expr_tree &tree, int n, token_span items, term_chain &chain) {
    const expr_node *x = &tree.nodes[static_cast<std::size_t>(n)];
    while (x->kind == node_kind::binary &&
           (x->op == binary_op::plus || x->op == binary_op::minus)) {
        chain.push_back(x);
        x = &tree.nodes[static_cast<std::size_t>(x->left)];
    }
    bool indexed = x->kind == node_kind::leaf &&
                   (is_operand(items[x->item], OP_IX) || is_operand(items[x->item], OP_IY));
    if (!indexed)
        chain.clear();
    std::reverse(chain.begin(), chain.end());
}

/*
 * For a target that takes $ only added to a value, $ plus a known value past
 * -32768 to 32767 is written with that value in 16 bits, with a sign: GNU as
 * refuses $+65531 and $+$CF08, which mean $-5 and $-12536, and 52-(x-$),
 * which takes $ from a value in its group.  A memory operand of LD and a
 * port keep their parentheses: LD HL,($-5) is LD HL,(nn) and LD HL,$-5 is
 * LD HL,nn; those of a jump's target or an item mean nothing, and GNU as
 * refuses DJNZ ($-1).
 */
std::string here_plus_value(const line &l, const expr_tree &tree, token_span items) {
    long long k = 0;
    if (!here_plus_known(l, tree, items, &k) ||
        (k >= -32768 && k <= 32767 && here_in_order(tree, items)))
        return "";
    int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(k & 0xFFFF));
    const bool memory = tree.nodes[static_cast<std::size_t>(tree.root)].kind == node_kind::group &&
                        (l.mnemonic == MN_LD || l.mnemonic == MN_IN || l.mnemonic == MN_OUT);
    return std::string(memory ? "($" : "$") + (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v) +
           (memory ? ")" : "");
}

bool is_here(const void *, const token &k) {
    return is_operand(k, OP_HERE);
}

/*
 * A displacement whose value is known, in 16 bits, is written as that value:
 * pasmo refuses (IY+65532) and (IX+K) for K EQU -4, and reads (IX-0 OR 1)
 * otherwise than z80asm does; all take (IY-4).  One number that is the
 * displacement as it stands stays as it is written.
 */
std::string known_displacement(const line &l, const expr_tree &tree, token_span items,
                               const term_chain &chain) {
    value_range d{};
    if (chain.empty() || !displacement_range(l, tree, chain, items, &d) || d.lo != d.hi)
        return "";
    int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.lo & 0xFFFF));
    const expr_node &term = tree.nodes[static_cast<std::size_t>(chain[0]->right)];
    bool as_written = chain.size() == 1 && term.kind == node_kind::leaf &&
                      items[term.item].kind == token_kind::number &&
                      (chain[0]->op == binary_op::minus ? -1 : 1) *
                              static_cast<long long>(items[term.item].value) ==
                          v;
    if (as_written || !fits_displacement(v))
        return "";
    const token &index = items[tree.nodes[static_cast<std::size_t>(chain[0]->left)].item];
    return std::string("(") + operand_text(index.code) + (v < 0 ? "-" : "+") +
           std::to_string(v < 0 ? -v : v) + ")";
}

/*
 * (IX) and (IY) are written (IX+0) and (IY+0): z80asm leaves out the
 * displacement byte of a bare (IX), or stops, where all three assemble
 * (IX+0) alike.  JP (IX) is no index.
 */
std::string bare_index(const line &l, const expr_tree &tree, token_span items) {
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind != node_kind::group || l.mnemonic == MN_JP)
        return "";
    const expr_node &inner = tree.nodes[static_cast<std::size_t>(root.left)];
    if (inner.kind != node_kind::leaf ||
        !(is_operand(items[inner.item], OP_IX) || is_operand(items[inner.item], OP_IY)))
        return "";
    return std::string("(") + operand_text(items[inner.item].code) + "+0)";
}

/*
 * For a target that reads (IX-a+b) as IX-(a+b), an index of several terms
 * whose value is not known is written as one displacement: the terms in
 * parentheses, their signs turned where the first is a minus.
 */
bool write_index_as_one_displacement(line &l, const expr_tree &tree, token_span items,
                                     const term_chain &chain, line_text &out) {
    if (chain.size() < 2)
        return false;
    out += std::string("(") +
           operand_text(items[tree.nodes[static_cast<std::size_t>(chain[0]->left)].item].code);
    bool turned = chain[0]->op == binary_op::minus;
    out += turned ? "-(" : "+(";
    for (const expr_node *x : chain) {
        bool minus = (x->op == binary_op::minus) != turned;
        if (x != chain[0])
            out += minus ? "-" : "+";
        write_right_operand(tree, x->right, binary_op::minus, items, l.t, leaves(l), out);
    }
    out += "))";
    return true;
}

bool starts_with_paren(const line_text &out, std::size_t start) {
    return out.size > start && out.bytes[start] == '(';
}

/* A jump's target in parentheses, ((L)) as well as (L), loses every pair that holds it whole. */
void strip_jump_groups(const expr_tree &tree, std::size_t start, line_text &out) {
    const expr_node *x = &tree.nodes[static_cast<std::size_t>(tree.root)];
    while (x->kind == node_kind::group && starts_with_paren(out, start) &&
           out.bytes[out.size - 1] == ')') {
        erase_at(out, start, 1);
        --out.size;
        x = &tree.nodes[static_cast<std::size_t>(x->left)];
    }
}

/*
 * The size of DS and DEFS is 16 bits: z80asm refuses DEFS -65534, which
 * means DEFS 2, and GNU as makes no bytes of it.  A size that is known, by
 * the file's EQUs or by the run's addresses, and lies outside 0 to 65535 is
 * written as its value in 16 bits.
 */
bool size_past_16_bits(const line &l, const expr_tree &tree, token_span items, long long *size) {
    value_range v{};
    if (!run_range(l, tree, tree.root, items, &v) || v.lo != v.hi || (v.lo >= 0 && v.lo <= 0xFFFF))
        return false;
    *size = v.lo & 0xFFFF;
    return true;
}

} // namespace

void index_terms(const expr_tree &tree, token_span items, term_chain &chain) {
    chain.clear();
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::group)
        index_chain(tree, root.left, items, chain);
}

bool fits_displacement(int d) {
    return d >= -128 && d <= 127;
}

bool displacement_range(const line &l, const expr_tree &tree, const term_chain &chain,
                        token_span items, value_range *d) {
    *d = value_range{0, 0};
    for (const expr_node *x : chain) {
        value_range t{};
        if (!range_of(tree, x->right, items, l.symbols.values, &t))
            return false;
        *d = x->op == binary_op::minus ? value_range{d->lo - t.hi, d->hi - t.lo}
                                       : value_range{d->lo + t.lo, d->hi + t.hi};
    }
    return true;
}

bool holds_here_anywhere(const expr_tree &tree, int n, token_span items) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    if (x.kind == node_kind::leaf)
        return is_operand(items[x.item], OP_HERE);
    if (x.kind == node_kind::binary && holds_here_anywhere(tree, x.right, items))
        return true;
    return holds_here_anywhere(tree, x.left, items);
}

/*
 * The $ of node n must stand in a sum, once and added: GNU as refuses 5-$,
 * and reads x-$+$ from left to right, where x-$ is refused.
 */
bool here_in_sums(const expr_tree &tree, int n, token_span items, int sign, int *count) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    switch (x.kind) {
    case node_kind::leaf:
        if (!is_operand(items[x.item], OP_HERE))
            return true;
        *count += sign;
        return sign > 0 && *count == 1;
    case node_kind::group:
    case node_kind::plus:
        return here_in_sums(tree, x.left, items, sign, count);
    case node_kind::negate:
        return !holds_here_anywhere(tree, x.left, items);
    case node_kind::binary:
        break;
    }
    if (x.op != binary_op::plus && x.op != binary_op::minus)
        return !holds_here_anywhere(tree, n, items);
    return here_in_sums(tree, x.left, items, sign, count) &&
           here_in_sums(tree, x.right, items, x.op == binary_op::minus ? -sign : sign, count);
}

bool addresses_in_order(const expr_tree &tree, int n, token_span items, const address_test &test,
                        int *count) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    int left = 0, right = 0;
    switch (x.kind) {
    case node_kind::leaf:
        *count = test.is_address(test.context, items[x.item]) ? 1 : 0;
        return true;
    case node_kind::group:
    case node_kind::plus:
        return addresses_in_order(tree, x.left, items, test, count);
    case node_kind::negate:
        *count = 0;
        return addresses_in_order(tree, x.left, items, test, &left) && left == 0;
    case node_kind::binary:
        break;
    }
    if (!addresses_in_order(tree, x.left, items, test, &left) ||
        !addresses_in_order(tree, x.right, items, test, &right))
        return false;
    const bool sum = x.op == binary_op::plus || x.op == binary_op::minus;
    *count = sum ? left + (x.op == binary_op::plus ? right : -right) : 0;
    return sum ? *count == 0 || *count == 1 : left == 0 && right == 0;
}

bool here_in_order(const expr_tree &tree, token_span items) {
    int count = 0;
    return addresses_in_order(tree, tree.root, items, address_test{is_here, nullptr}, &count);
}

bool here_plus_known(const line &l, const expr_tree &tree, token_span items, long long *k) {
    int count = 0;
    if (!l.t.here_only_added || !holds_here_anywhere(tree, tree.root, items) ||
        !here_in_sums(tree, tree.root, items, 1, &count) || count != 1)
        return false;
    const long long zero = 0;
    value_range v{};
    if (!range_of(tree, tree.root, items, l.symbols.values, &v, &zero) || v.lo != v.hi)
        return false;
    if (k != nullptr)
        *k = v.lo;
    return true;
}

void append_rewritten(line &l, const expr_tree &tree, token_span items, const term_chain &chain,
                      line_text &out) {
    std::string text = bare_index(l, tree, items);
    if (text.empty())
        text = known_displacement(l, tree, items, chain);
    if (text.empty() && l.t.here_only_added)
        text = here_plus_value(l, tree, items);
    if (!text.empty())
        out += text;
    else if (!(l.t.index_minus_groups_the_rest &&
               write_index_as_one_displacement(l, tree, items, chain, out)))
        write_expression(tree, items, l.t, leaves(l), out);
}

void rewrite_written(line &l, value_field f, const expr_tree &tree, token_span items,
                     std::size_t start, line_text &out) {
    /*
     * z80asm reads IM 0+1 as IM 0, refuses IM $01 and SET -K,L for K EQU
     * $FFFE, which is SET 2,L, and GNU as refuses RST -K-K and BIT ($03),A;
     * all take the mode, the restart and the bit as a number.  A size is
     * kept as the user wrote it in the comment of a line that cannot be
     * written.
     */
    long long value = 0;
    if ((is_small_field(f) && known_value(l, tree, items, &value)) ||
        (f == value_field::size && !holds_error(l.messages, l.first_message) &&
         size_past_16_bits(l, tree, items, &value))) {
        out.size = start;
        append_part(out, value);
        return;
    }
    if (!starts_with_paren(out, start))
        return;
    const bool jump = l.mnemonic == MN_JR || l.mnemonic == MN_DJNZ;
    if (jump && l.t.jump_in_parentheses_is_memory) {
        strip_jump_groups(tree, start, out);
        return;
    }
    /* A symbol written as its negative value, alone, is no memory operand: (0-7) is 0-7. */
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::leaf && text_of(out, start).substr(0, 3) == "(0-") {
        erase_at(out, start, 1);
        --out.size;
    }
    if (l.t.paren_first_is_memory && root.kind != node_kind::group && starts_with_paren(out, start))
        insert_at(out, start, '+');
}
