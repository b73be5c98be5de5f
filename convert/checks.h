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

/*
 * What an operand's value fills in the code, where its bounds are checked:
 * a byte, the port of IN A,(n) and OUT (n),A, IM's mode, RST's restart, the
 * bit number of BIT, RES and SET, the size of DS and DEFS; any other value.
 */
enum class value_field : unsigned char { other, byte, port, mode, restart, bit, size };

/* The field that operand i of the statement fills. */
value_field field_of(const line &l, const operand_list &operands, std::size_t i);

/* Whether the field holds a few values only (a mode, a restart, a bit), written as a number. */
bool is_small_field(value_field f);

/* Whether the token is a register or a condition: an operand keyword other than $ or a word
 * operator. */
bool is_register_or_condition(const token &k);

/* What is said of one leaf alone before it is written: only its value can be named. */
void check_leaf(line &l, value_field f, const expr_tree &tree, token_span items);

/* What is said of any other operand before it is written. */
void check_operand(line &l, value_field f, const expr_tree &tree, token_span items,
                   const term_chain &chain);

/* Names the operand, `written`, where the target and a reading from left to right group it
 * otherwise. */
void check_order(line &l, std::string_view written, const expr_tree &read, token_span items);

/*
 * A value that fits no byte, or no port, is named, never cut to its low
 * byte: the whole operand for a byte, what its parentheses hold for a port.
 */
void check_byte(line &l, value_field f, std::string_view written, const expr_tree &tree,
                token_span items);

/* $ means the statement's address in every item; a target that reads it otherwise is told. */
void check_here_in_items(line &l, const operand_list &operands);

#endif
