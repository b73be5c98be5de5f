#ifndef QM2TXT_CONVERT_REWRITES_H
#define QM2TXT_CONVERT_REWRITES_H

/*
 * The operands that a target would read otherwise, written in a form that
 * every target reads alike: the index registers' displacements, $ plus a
 * value, the operands of IM and RST, and the parentheses of an operand that
 * is no memory operand.  Each rewrite applies only where its meaning is
 * certain; the shapes that they look for are the checks' too.
 */

#include "convert/checks.h"
#include "convert/line.h"

/* The index operand (IX+d) or (IY+d), if the tree is one: its chain of terms; else empty. */
void index_terms(const expr_tree &tree, token_span items, term_chain &chain);

bool fits_displacement(int d);

/* What is known of the displacement's value: the terms added and taken away. */
bool displacement_range(const line &l, const expr_tree &tree, const term_chain &chain,
                        token_span items, value_range *d);

/* Whether node n holds $ anywhere. */
bool holds_here_anywhere(const expr_tree &tree, int n, token_span items);

/* Counts the $ of node n, with `sign`; false where one stands otherwise than added in a sum. */
bool here_in_sums(const expr_tree &tree, int n, token_span items, int sign, int *count);

/* Whether a token counts in addresses_in_order: the function and what it works on. */
struct address_test {
    bool (*is_address)(const void *context, const token &k);
    const void *context;
};

/*
 * Counts the addresses that node n adds, one less for each taken away, as
 * an assembler that works out each sum from left to right and each group on
 * its own reads them; false where a step holds other than none or one, or
 * where one stands in anything but a sum.
 */
bool addresses_in_order(const expr_tree &tree, int n, token_span items, const address_test &test,
                        int *count);

/* Whether every step of the operand holds no $, or one added: 52-(x-$) takes $ from x. */
bool here_in_order(const expr_tree &tree, token_span items);

/*
 * For a target that takes $ only added to a value: whether the operand is $
 * plus a value that is known, which it gives, if k is given.
 */
bool here_plus_known(const line &l, const expr_tree &tree, token_span items, long long *k);

/* Writes the first certain rewrite that takes the operand, or the expression as the target reads
 * it. */
void append_rewritten(line &l, const expr_tree &tree, token_span items, const term_chain &chain,
                      line_text &out);

/* The target's forms of a written operand's value and parentheses: it stands from `start` on. */
void rewrite_written(line &l, value_field f, const expr_tree &tree, token_span items,
                     std::size_t start, line_text &out);

#endif
