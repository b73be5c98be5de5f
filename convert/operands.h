#ifndef QM2TXT_CONVERT_OPERANDS_H
#define QM2TXT_CONVERT_OPERANDS_H

/*
 * A statement's operands, written one by one: each read as an expression in
 * the target's order of binding, checked, and written as the target should
 * read it, with the rewrites that apply.
 */

#include "convert/line.h"

/* DB, DEFB, DM and DEFM, whose strings are data; with DW and DEFW, the data directives. */
bool is_data_string_directive(unsigned mnemonic);
bool is_data_directive(unsigned mnemonic);

/* The writer of the line's leaves, for the expression's writers. */
leaf_writer leaves(line &l);

/* Tokens that are no expression, written one by one in the target's spelling. */
void append_as_they_stand(line &l, token_span items, line_text &out);

/* The operands, split at the commas outside parentheses, as runs of the items. */
void split_operands(token_span items, operand_list &operands);

/*
 * The operands, split at the commas outside parentheses, each written and
 * checked as the statement's operand `first` on: DS's fill alone is its
 * operand 1.
 */
void append_operands(line &l, token_span items, line_text &out, std::size_t first = 0);

#endif
