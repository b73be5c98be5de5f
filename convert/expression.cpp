/*
 * Parses an operand's tokens into a tree, works out its value or the range it can take, and writes
 * it back in a target's spelling with the parentheses that keep its grouping. Nodes sit in one
 * array and name their children by index, -1 standing for none or for a failed parse. Leaves hold
 * only the index of their token, so every later call on a tree needs the same token span that it
 * was parsed from. The same tokens parsed with two binding tables give two trees, which can then
 * be compared to see whether the readings group alike.
 */
#include "convert/expression.h"

#include <algorithm>
#include <iterator>

#include "format/number.h"
#include "format/tokens.h"

namespace {

/* Binds tighter than any binary operator. */
constexpr int UNARY_BINDING = 100;

struct parser {
    token_span items;
    // One binding per binary_op, indexed by its value; null makes all operators bind equally, so
    // the reading goes from left to right.
    const int *binding;
    std::size_t pos;
    expr_tree *tree;
    /* The nodes added so far. */
    std::size_t count;
};

/*
 * Adds a node, field by field: a node built whole and then copied waits for
 * its own writes.  Each node takes a token of its own, so the nodes that the
 * parse makes room for, one a token, are enough.
 */
int add(parser &p, node_kind kind, binary_op op, int left, int right, std::size_t item) {
    expr_node &x = p.tree->nodes[p.count++];
    x.kind = kind;
    x.op = op;
    x.left = left;
    x.right = right;
    x.item = item;
    return static_cast<int>(p.count) - 1;
}

/* The operator character of the token at the read position, or 0. */
char char_at(const parser &p) {
    if (p.pos >= p.items.size() || p.items[p.pos].kind != token_kind::operator_char)
        return 0;
    return operator_char(p.items[p.pos].code);
}

// AND, XOR, OR and MOD are operand tokens too, but they join two values, so they are refused here;
// $ and registers pass as leaves.
bool is_leaf(const token &t) {
    binary_op op;
    if (t.kind == token_kind::operand)
        return !binary_op_of(t, &op);
    return t.kind == token_kind::number || t.kind == token_kind::symbol ||
           t.kind == token_kind::string;
}

int parse_binary(parser &p, int least);

// Reads a leaf or a parenthesised expression. The parentheses become a group node of their own, so
// that the writer can put them back; a missing closing one fails the whole parse.
int parse_primary(parser &p) {
    if (p.pos >= p.items.size())
        return -1;
    if (char_at(p) == '(') {
        ++p.pos;
        int inner = parse_binary(p, 0);
        if (inner < 0 || char_at(p) != ')')
            return -1;
        ++p.pos;
        return add(p, node_kind::group, binary_op::plus, inner, -1, 0);
    }
    if (!is_leaf(p.items[p.pos]))
        return -1;
    ++p.pos;
    return add(p, node_kind::leaf, binary_op::plus, -1, -1, p.pos - 1);
}

int parse_unary(parser &p) {
    char c = char_at(p);
    if (c != '+' && c != '-')
        return parse_primary(p);
    ++p.pos;
    // The sign takes only the next signed leaf or group, so -a*b is read as (-a)*b under any
    // binding table.
    int operand = parse_unary(p);
    if (operand < 0)
        return -1;
    return add(p, c == '-' ? node_kind::negate : node_kind::plus, binary_op::plus, operand, -1, 0);
}

int binding_of(const parser &p, binary_op op) {
    return p.binding != nullptr ? p.binding[static_cast<std::size_t>(op)] : 1;
}

/* Precedence climbing: operators that bind at least `least` join the left operand. */
int parse_binary(parser &p, int least) {
    int left = parse_unary(p);
    binary_op op;
    while (left >= 0 && p.pos < p.items.size() && binary_op_of(p.items[p.pos], &op) &&
           binding_of(p, op) >= least) {
        ++p.pos;
        // Asking for one more than this operator's binding leaves an equal operator to the loop,
        // which makes equals group from the left: in 8-3-2 the right side stops at 3, and the
        // result is (8-3)-2. With a null table 2+3*4 becomes (2+3)*4.
        int right = parse_binary(p, binding_of(p, op) + 1);
        left = right < 0 ? -1 : add(p, node_kind::binary, op, left, right, 0);
    }
    return left;
}

int skip_groups(const expr_tree &t, int n) {
    while (t.nodes[static_cast<std::size_t>(n)].kind == node_kind::group)
        n = t.nodes[static_cast<std::size_t>(n)].left;
    return n;
}

// Compares two readings with source parentheses ignored, since the nesting of the nodes already
// shows their effect. Leaves match by token index, not by value, so both trees must come from one
// token span.
bool same_node(const expr_tree &a, int na, const expr_tree &b, int nb) {
    const expr_node &x = a.nodes[static_cast<std::size_t>(skip_groups(a, na))];
    const expr_node &y = b.nodes[static_cast<std::size_t>(skip_groups(b, nb))];
    if (x.kind != y.kind)
        return false;
    if (x.kind == node_kind::leaf)
        return x.item == y.item;
    if (x.kind != node_kind::binary)
        return same_node(a, x.left, b, y.left);
    return x.op == y.op && same_node(a, x.left, b, y.left) && same_node(a, x.right, b, y.right);
}

// Each case stores the result and then yields true through the comma operator. A zero divisor
// leaves *v alone and yields false. Division and remainder truncate toward zero, and ^ is an
// exclusive or, like XOR.
bool combine(binary_op op, long long l, long long r, long long *v) {
    switch (op) {
    case binary_op::plus:
        return *v = l + r, true;
    case binary_op::minus:
        return *v = l - r, true;
    case binary_op::times:
        return *v = l * r, true;
    case binary_op::divide:
        return r != 0 && (*v = l / r, true);
    case binary_op::word_mod:
        return r != 0 && (*v = l % r, true);
    case binary_op::word_and:
        return *v = l & r, true;
    case binary_op::word_or:
        return *v = l | r, true;
    case binary_op::caret:
    case binary_op::word_xor:
        return *v = l ^ r, true;
    }
    return false;
}

/*
 * The value of a node of numbers only: in 16 bits, as the file means it, or,
 * without `wrap`, exactly, and false once a step leaves 0 to 65535.  Both are
 * false for anything but numbers and for a division by 0.
 */
bool evaluate(const expr_tree &t, int n, token_span items, bool wrap, long long *v) {
    // With `wrap` each node is cut to 16 bits before its parent uses it: in -1/2 the negation
    // gives 65535 and the division 32767. Without it the same negation fails, as -1 is out of
    // range.
    const expr_node &x = t.nodes[static_cast<std::size_t>(n)];
    long long l = 0, r = 0;
    bool ok = false;
    if (x.kind == node_kind::leaf)
        ok = items[x.item].kind == token_kind::number && (*v = items[x.item].value, true);
    else if (x.kind == node_kind::group || x.kind == node_kind::plus)
        ok = evaluate(t, x.left, items, wrap, v);
    else if (x.kind == node_kind::negate)
        ok = evaluate(t, x.left, items, wrap, &l) && (*v = -l, true);
    else
        ok = evaluate(t, x.left, items, wrap, &l) && evaluate(t, x.right, items, wrap, &r) &&
             combine(x.op, l, r, v);
    if (ok && wrap)
        *v &= 0xFFFF;
    return ok && *v >= 0 && *v <= 0xFFFF;
}

/* Past these bounds nothing is worked out: no step of a target holds such values alike. */
constexpr long long RANGE_LIMIT = 1LL << 40;
// Stands for a symbol or $ whose value is not known: it may be any address or word.
constexpr value_range UNKNOWN_16_BITS{0, 0xFFFF};
constexpr value_range ANY_VALUE{-RANGE_LIMIT, RANGE_LIMIT};

bool is_exact(value_range r) {
    return r.lo == r.hi;
}

value_range exactly_or_unknown(const long long *value) {
    return value != nullptr ? value_range{*value, *value} : UNKNOWN_16_BITS;
}

// Gives false for what has no number, such as a register or a string without CHARACTER_VALUE; a
// character's value is the low byte of the token's.
bool leaf_range(const token &t, const symbol_values &values, const long long *here,
                value_range *range) {
    if (t.kind == token_kind::number)
        *range = value_range{t.value, t.value};
    else if (t.kind == token_kind::symbol)
        *range = exactly_or_unknown(value_of_symbol(values, t.value));
    else if (t.kind == token_kind::operand && t.code == OP_HERE)
        *range = exactly_or_unknown(here);
    else if (t.kind == token_kind::string && (t.value & CHARACTER_VALUE) != 0)
        *range = value_range{t.value & 0xFF, t.value & 0xFF};
    else
        return false;
    return true;
}

// Factors within 2^31 either way give products within 2^62, which a long long holds.
bool small_for_product(value_range r) {
    return r.lo >= -(1LL << 31) && r.hi <= 1LL << 31;
}

/* The smallest range that holds x * y for x and y in the two. */
value_range product_range(value_range l, value_range r) {
    if (!small_for_product(l) || !small_for_product(r))
        return ANY_VALUE;
    // The extremes of a product lie at the ends of the two ranges, but signs decide at which:
    // -2..3 times 4..5 gives -8, -10, 12 and 15, so the range is -10..15.
    long long p[] = {l.lo * r.lo, l.lo * r.hi, l.hi * r.lo, l.hi * r.hi};
    value_range out{p[0], p[0]};
    for (long long v : p)
        out = value_range{std::min(out.lo, v), std::max(out.hi, v)};
    return out;
}

/* The mask of every bit below the highest set bit of v, and that bit. */
long long all_bits_to(long long v) {
    // Grows 1, 3, 7 and so on until it covers v: 5 gives 7, and 0 gives 0.
    long long mask = 0;
    while (mask < v)
        mask = mask * 2 + 1;
    return mask;
}

value_range bitwise_range(binary_op op, value_range l, value_range r) {
    // AND cannot exceed the smaller operand. OR and XOR can pass both, but set no bit above the
    // highest one in either: upper bounds 4 and 3 give 7. Negative operands are not worked out.
    if (l.lo < 0 || r.lo < 0)
        return ANY_VALUE;
    if (op == binary_op::word_and)
        return value_range{0, std::min(l.hi, r.hi)};
    return value_range{0, all_bits_to(std::max(l.hi, r.hi))};
}

value_range combined_range(binary_op op, value_range l, value_range r) {
    long long v = 0;
    value_range out = ANY_VALUE;
    // This comes before the exact case, because combine multiplies without a check and large
    // factors would overflow.
    if (op == binary_op::times && !(small_for_product(l) && small_for_product(r)))
        return ANY_VALUE;
    // Two single values are computed outright; otherwise the bounds are paired so that they
    // enclose every result. For minus the ends cross: 5..6 less 1..3 is 2..5. Division and MOD
    // need a dividend of at least 0 and a divisor above 0; otherwise the result stays ANY_VALUE.
    if (is_exact(l) && is_exact(r))
        out = combine(op, l.lo, r.lo, &v) ? value_range{v, v} : ANY_VALUE;
    else if (op == binary_op::plus)
        out = value_range{l.lo + r.lo, l.hi + r.hi};
    else if (op == binary_op::minus)
        out = value_range{l.lo - r.hi, l.hi - r.lo};
    else if (op == binary_op::times)
        out = product_range(l, r);
    else if (op == binary_op::divide && l.lo >= 0 && r.lo > 0)
        out = value_range{l.lo / r.hi, l.hi / r.lo};
    else if (op == binary_op::word_mod && l.lo >= 0 && r.lo > 0)
        out = value_range{0, std::min(l.hi, r.hi - 1)};
    else if (op != binary_op::divide && op != binary_op::word_mod)
        out = bitwise_range(op, l, r);
    if (out.lo < -RANGE_LIMIT || out.hi > RANGE_LIMIT)
        return ANY_VALUE;
    return out;
}

// v & (v - 1) clears the lowest set bit, so it leaves 0 for 8 but 4 for 6. Zero has no bit set and
// is excluded first.
bool is_power_of_two(unsigned v) {
    return v != 0 && (v & (v - 1)) == 0;
}

/* How a tree is written: the target, its leaves, and whether every inner operation is shown. */
struct writer {
    const expr_tree &tree;
    token_span items;
    const target &t;
    const leaf_writer &leaf;
    bool describe;
    line_text &out;
};

bool is_mask(const writer &w, binary_op op) {
    return op == binary_op::word_mod && spelling_of(w.t, op) == nullptr;
}

// A MOD that is written as & must be parenthesised as an AND, or the target would group the mask
// with the wrong operand.
int written_binding(const writer &w, binary_op op) {
    return binding_of(w.t, is_mask(w, op) ? binary_op::word_and : op);
}

// `outer` is the binding of the operator around node n, 0 at the root or just inside parentheses,
// and `right` tells whether n is its right operand. Together they decide whether n needs
// parentheses.
void write_node(const writer &w, int n, int outer, bool right);

/*
 * MOD for a target without MOD: "&" and the mask one below a power of two, in
 * the divisor's base; any other MOD stays, in a line that is named an error.
 */
void write_mod(const writer &w, const expr_node &x, int binding) {
    if (!divides_by_mask(w.tree, x.right, w.items)) {
        w.out += " MOD ";
        return write_node(w, x.right, binding, true);
    }
    const token &d =
        w.items[w.tree.nodes[static_cast<std::size_t>(skip_groups(w.tree, x.right))].item];
    w.out += '&';
    // MOD 8 becomes &7: the remainder is the bits below the divisor's single set bit. MOD 1
    // becomes &0.
    append_number(d.code, static_cast<std::uint16_t>(d.value - 1), w.out);
}

// Looks at the direct right child only: a negation inside source parentheses is a group node, and
// is written with its parentheses.
bool subtracts_a_negation(const writer &w, const expr_node &x) {
    return !w.describe && (x.op == binary_op::plus || x.op == binary_op::minus) &&
           w.tree.nodes[static_cast<std::size_t>(x.right)].kind == node_kind::negate;
}

void write_binary(const writer &w, const expr_node &x, int outer, bool right) {
    int binding = written_binding(w, x.op);
    // Parentheses are added where the target would regroup: (2+3)*4, read from left to right
    // without any in the source, needs them if * binds tighter. An equal operator needs them only
    // on the right, as in a-(b-c). When describing, each operation below the root gets them unless
    // a source group already supplies a pair.
    bool parens = w.describe ? outer > 0 : binding < outer || (binding == outer && right);
    if (parens)
        w.out += '(';
    write_node(w, x.left, w.describe ? 1 : binding, false);
    if (is_mask(w, x.op)) {
        write_mod(w, x, w.describe ? 1 : binding);
    } else if (subtracts_a_negation(w, x)) {
        /* a-(-b) is a+b and a+(-b) is a-b: z80asm and GNU as refuse "--" and "+-". */
        binary_op flipped = x.op == binary_op::plus ? binary_op::minus : binary_op::plus;
        w.out += spelling_of(w.t, flipped);
        write_node(w, w.tree.nodes[static_cast<std::size_t>(x.right)].left, binding, true);
    } else {
        w.out += spelling_of(w.t, x.op);
        write_node(w, x.right, w.describe ? 1 : binding, true);
    }
    if (parens)
        w.out += ')';
}

/* Where a leading minus negates the whole sum after it, 0-x says the same with no doubt. */
void write_negation(const writer &w, const expr_node &x, int outer, bool right) {
    if (!w.t.minus_negates_the_rest || w.describe) {
        w.out += '-';
        return write_node(w, x.left, UNARY_BINDING, false);
    }
    // The negation is now a subtraction and is parenthesised as one: -5+2 becomes 0-5+2, but -5*2
    // becomes (0-5)*2 where * binds tighter than minus.
    int binding = binding_of(w.t, binary_op::minus);
    bool parens = binding < outer || (binding == outer && right);
    w.out += parens ? "(0-" : "0-";
    write_node(w, x.left, binding, true);
    if (parens)
        w.out += ')';
}

void write_node(const writer &w, int n, int outer, bool right) {
    const expr_node &x = w.tree.nodes[static_cast<std::size_t>(n)];
    switch (x.kind) {
    case node_kind::leaf:
        return w.leaf.write(w.leaf.context, w.items[x.item], w.out);
    case node_kind::group:
        w.out += '(';
        // The source's own parentheses shield the inside, so the binding starts again from 0 and
        // no second pair is added.
        write_node(w, x.left, 0, false);
        w.out += ')';
        return;
    case node_kind::plus:
        /*
         * A unary plus inside an expression means nothing, and pasmo and GNU
         * as refuse it after a minus; one that starts the operand keeps (8)
         * from reading as memory.
         */
        if (!w.describe && (outer > 0 || right))
            return write_node(w, x.left, outer, right);
        w.out += '+';
        return write_node(w, x.left, UNARY_BINDING, false);
    case node_kind::negate:
        return write_negation(w, x, outer, right);
    case node_kind::binary:
        return write_binary(w, x, outer, right);
    }
}

} // namespace

bool binary_op_of(const token &t, binary_op *op) {
    static const binary_op by_char[] = {binary_op::plus, binary_op::minus, binary_op::times,
                                        binary_op::divide, binary_op::caret};
    // Each character stands at the index of its operator in by_char, so the two must change
    // together.
    static const char chars[] = "+-*/^";
    if (t.kind == token_kind::operator_char) {
        char c = operator_char(t.code);
        for (std::size_t i = 0; i < 5; ++i)
            if (chars[i] == c)
                return *op = by_char[i], true;
        return false;
    }
    if (t.kind != token_kind::operand || t.code < OP_AND || t.code > OP_MOD)
        return false;
    // Indexed by the distance from OP_AND, so the order must follow the token codes; the assertion
    // below checks only the count.
    static const binary_op words[] = {binary_op::word_and, binary_op::word_xor, binary_op::word_or,
                                      binary_op::word_mod};
    static_assert(std::size(words) == OP_MOD - OP_AND + 1, "one operator per word");
    *op = words[t.code - OP_AND];
    return true;
}

bool parse_expression(token_span items, const int *binding, expr_tree *tree) {
    /* The most common operand, one number or symbol, needs no parse. */
    if (items.size() == 1 && is_leaf(items[0])) {
        tree->nodes.resize(1);
        tree->nodes[0] = expr_node{node_kind::leaf, binary_op::plus, -1, -1, 0};
        tree->root = 0;
        return true;
    }
    // Sized before the parse so that nodes are filled by index, then trimmed to those used. An
    // empty operand adds none and fails.
    tree->nodes.resize(items.size());
    parser p{items, binding, 0, tree, 0};
    tree->root = parse_binary(p, 0);
    tree->nodes.resize(p.count);
    // A valid start is not enough: tokens left over, as in "1 2", make the parse fail, and the
    // tree is then not to be used.
    return tree->root >= 0 && p.pos == items.size();
}

// Within 0 to 65535 a value is the same whether cut to 16 bits or kept exactly, so dividing it
// gives one answer. Outside they part: -2 halves to -1, but as 65534 to 32767. A symbol of unknown
// value passes alone, while that symbol plus 1 may reach 65536 and fails.
bool divides_alike(const expr_tree &tree, int n, token_span items, const symbol_values &values) {
    value_range r{};
    return range_of(tree, n, items, values, &r) && r.lo >= 0 && r.hi <= 0xFFFF;
}

// Null means not known, for an index past the table too. The pointer leads into the table, so a
// give_value that enlarges it may leave the pointer dangling.
const long long *value_of_symbol(const symbol_values &values, unsigned index) {
    return index < values.known.size() && values.known[index] ? &values.value[index] : nullptr;
}

void give_value(symbol_values &values, unsigned index, long long value) {
    // Both arrays grow together, and the indexes skipped over stay unknown. A second value for a
    // symbol replaces the first.
    if (index >= values.known.size()) {
        values.known.resize(index + 1);
        values.value.resize(index + 1);
    }
    values.known[index] = true;
    values.value[index] = value;
}

bool range_of(const expr_tree &tree, int n, token_span items, const symbol_values &values,
              value_range *range, const long long *here) {
    // Works upward from the leaves, and one leaf without a number makes the whole range fail. A
    // null `here` leaves $ anywhere in 16 bits. Negation swaps the bounds: 1..3 becomes -3..-1.
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    value_range l{}, r{};
    switch (x.kind) {
    case node_kind::leaf:
        return leaf_range(items[x.item], values, here, range);
    case node_kind::group:
    case node_kind::plus:
        return range_of(tree, x.left, items, values, range, here);
    case node_kind::negate:
        if (!range_of(tree, x.left, items, values, &l, here))
            return false;
        *range = value_range{-l.hi, -l.lo};
        return true;
    case node_kind::binary:
        if (!range_of(tree, x.left, items, values, &l, here) ||
            !range_of(tree, x.right, items, values, &r, here))
            return false;
        *range = combined_range(x.op, l, r);
        return true;
    }
    return false;
}

// Only a literal number counts, with or without parentheses; a symbol is refused even if its value
// is known.
bool divides_by_mask(const expr_tree &tree, int n, token_span items) {
    const expr_node &d = tree.nodes[static_cast<std::size_t>(skip_groups(tree, n))];
    return d.kind == node_kind::leaf && items[d.item].kind == token_kind::number &&
           is_power_of_two(items[d.item].value);
}

bool same_shape(const expr_tree &a, const expr_tree &b) {
    return same_node(a, a.root, b, b.root);
}

// Works in 16 bits, so 2-3 gives 65535. *value is overwritten even when the result is false, and
// means nothing then.
bool value_of(const expr_tree &tree, token_span items, std::uint16_t *value) {
    long long v = 0;
    bool ok = evaluate(tree, tree.root, items, true, &v);
    *value = static_cast<std::uint16_t>(v);
    return ok;
}

void write_expression(const expr_tree &tree, token_span items, const target &t,
                      const leaf_writer &leaf, line_text &out) {
    write_node(writer{tree, items, t, leaf, false, out}, tree.root, 0, false);
}

void write_right_operand(const expr_tree &tree, int n, binary_op within, token_span items,
                         const target &t, const leaf_writer &leaf, line_text &out) {
    writer w{tree, items, t, leaf, false, out};
    // Writes the node as if `within` stood to its left, so b-c within a minus comes out as (b-c),
    // ready to follow text already written.
    write_node(w, n, written_binding(w, within), true);
}

void describe_expression(const expr_tree &tree, token_span items, const target &t,
                         const leaf_writer &leaf, line_text &out) {
    write_node(writer{tree, items, t, leaf, true, out}, tree.root, 0, false);
}
