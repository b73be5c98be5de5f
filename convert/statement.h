#ifndef QM2TXT_CONVERT_STATEMENT_H
#define QM2TXT_CONVERT_STATEMENT_H

/*
 * A record's statement: its tokens read by their place, and written after
 * the label field as the target spells the mnemonic, the operands and what
 * stands before the mnemonic.
 */

#include "convert/line.h"

/* Reads the record's statement into s, the line's mnemonic into l. */
void read_statement(record_reader &r, line &l, statement &s);

/* A number, string or operator before the mnemonic, which no assembler reads, named. */
void append_before(line &l, const statement &s, line_text &out);

/* The statement after the label field: mnemonic, tab, operands. */
void append_statement(line &l, const statement &s, line_text &out);

#endif
