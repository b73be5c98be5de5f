#ifndef QM2TXT_CONVERT_CHECKS_H
#define QM2TXT_CONVERT_CHECKS_H

/*
 * The rules that name a line: each check looks at an operand or a statement
 * for one thing that some target reads otherwise, or cannot write, and says
 * so.  A check never changes what is written.
 */

#include <cstddef>
#include <string_view>

#include "convert/line.h"

/* Whether the line is an IM or an RST, whose operand is checked and written as a number. */
bool is_mode_or_restart(const line &l);

/* What is said of one leaf alone before it is written: only its value can be named. */
void check_leaf(line &l, const expr_tree &tree, token_span items);

/* What is said of any other operand before it is written. */
void check_operand(line &l, const expr_tree &tree, token_span items, const term_chain &chain);

/* Names the operand, `written`, where the target and a reading from left to right group it
 * otherwise. */
void check_order(line &l, std::string_view written, const expr_tree &read, token_span items);

/* Whether operand i of the statement is a byte operand, whose value check_byte names if it does not
 * fit. */
bool is_byte_operand(const line &l, const operand_list &operands, std::size_t i);

/* A value that fits no byte is named, never cut to its low byte. */
void check_byte(line &l, std::string_view written, const expr_tree &tree, token_span items);

/* $ means the statement's address in every item; a target that reads it otherwise is told. */
void check_here_in_items(line &l, const operand_list &operands);

#endif
