#ifndef QM2TXT_CONVERT_EXPRESSION_H
#define QM2TXT_CONVERT_EXPRESSION_H

/*
 * An operand's tokens read as an expression tree, in an assembler's order of
 * binding or from left to right, so that the two readings can be compared,
 * worked out where they hold only numbers, and written in the assembler's
 * spelling.
 */

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/line_text.h"
#include "convert/target.h"
#include "format/statement.h"

/* A run of tokens held elsewhere: all of a vector's, or an operand's among a statement's. */
struct token_span {
    const token *first;
    std::size_t count;

    token_span(const token *from, std::size_t n) : first(from), count(n) {}
    token_span(const std::vector<token> &tokens) : first(tokens.data()), count(tokens.size()) {}
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const token &operator[](std::size_t i) const { return first[i]; }
    const token *begin() const { return first; }
    const token *end() const { return first + count; }
};

/*
 * A string of one character and its closing quote stands for the
 * character's code: where the statement is read, its token's `value` is set
 * to the code plus CHARACTER_VALUE, which no longer string has.
 */
constexpr unsigned CHARACTER_VALUE = 0x100;

enum class node_kind : unsigned char { leaf, negate, plus, binary, group };

struct expr_node {
    node_kind kind;
    binary_op op;
    int left;  /* the operand of a unary node or a group, the left of a binary one */
    int right; /* the right of a binary node */
    std::size_t item;
};

struct expr_tree {
    std::vector<expr_node> nodes;
    int root;
};

/*
 * Reads the tokens as one expression; binding gives each operator's binding
 * (higher first), or nullptr to read every operator alike, from left to right.
 * Returns false if they are not one expression.
 */
bool parse_expression(token_span items, const int *binding, expr_tree *tree);

/* Whether the two trees group the same tokens alike, parentheses aside. */
bool same_shape(const expr_tree &a, const expr_tree &b);

/* The 16-bit value of a tree of numbers only; false for anything else or a division by 0. */
bool value_of(const expr_tree &tree, token_span items, std::uint16_t *value);

/* What is known of a value: every exact value that it may have lies from lo to hi. */
struct value_range {
    long long lo;
    long long hi;
};

/*
 * The exact values of the file's symbols that its EQU lines give, by index:
 * known[i] says whether value[i] is one.  Any other symbol, a label among
 * them, and $ are 16-bit values, 0 to 65535, not known here.
 */
struct symbol_values {
    std::vector<long long> value;
    std::vector<bool> known;
};

/* The value of the symbol, or nullptr where none is known. */
const long long *value_of_symbol(const symbol_values &values, unsigned index);

/* Gives the symbol its value. */
void give_value(symbol_values &values, unsigned index, long long value);

/*
 * What is known of node n's value, with $ as *here where here is given;
 * false where it is no value (a register, a condition).
 */
bool range_of(const expr_tree &tree, int n, token_span items, const symbol_values &values,
              value_range *range, const long long *here = nullptr);

/*
 * Whether every assembler divides node n alike: a value whose every step
 * stays within 0 to 65535.  Below 0 or past 16 bits pasmo works in 16 bits
 * without a sign, z80asm and GNU as with one.
 */
bool divides_alike(const expr_tree &tree, int n, token_span items, const symbol_values &values);

/* Whether a target without MOD can write MOD by node n: a number that is a power of two. */
bool divides_by_mask(const expr_tree &tree, int n, token_span items);

/* Writes a leaf token in the target's form: the function and what it works on. */
struct leaf_writer {
    void (*write)(void *context, const token &leaf, line_text &out);
    void *context;
};

/* Writes the tree as the target should read it, with parentheses only where they are needed. */
void write_expression(const expr_tree &tree, token_span items, const target &t,
                      const leaf_writer &leaf, line_text &out);

/* Writes node n as the right operand of `within`, in parentheses where the target needs them. */
void write_right_operand(const expr_tree &tree, int n, binary_op within, token_span items,
                         const target &t, const leaf_writer &leaf, line_text &out);

/* Writes the tree with every inner operation in parentheses, to show how it is read. */
void describe_expression(const expr_tree &tree, token_span items, const target &t,
                         const leaf_writer &leaf, line_text &out);

/* The binary operator that a token stands for, if it is one. */
bool binary_op_of(const token &t, binary_op *op);

#endif
