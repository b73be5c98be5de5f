#ifndef QM2TXT_CONVERT_ADDRESSES_H
#define QM2TXT_CONVERT_ADDRESSES_H

/*
 * The statements whose meaning rests on the run's addresses: an EQU or a DS
 * of a symbol defined later, and ORG.  Where the target would read one
 * otherwise, its value is written, the operands as they were kept in the
 * line's comment; what no form can carry is named.
 */

#include <string_view>

#include "convert/line.h"

/* Writes the mnemonic and the operands where the run's addresses decide them; false if not. */
bool append_by_address(line &l, std::string_view mnemonic, token_span operands, line_text &out);

#endif
