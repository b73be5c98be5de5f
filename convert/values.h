#ifndef QM2TXT_CONVERT_VALUES_H
#define QM2TXT_CONVERT_VALUES_H

/*
 * What the file's EQU lines give its symbols, and where each symbol is
 * labelled: worked out in a first walk over the records, before any line is
 * written, so that a line may use a symbol defined after it.
 */

#include "convert/line.h"

/*
 * The file's symbols for the target, which the conversion reads as it
 * writes the lines, with what the assembly of its run found, which the
 * caller keeps for as long as the file is converted.
 */
file_symbols symbols_of(const source_image &image, const target &t, line_scratch &scratch,
                        const run_facts &facts);

/* The run's facts of the record being converted, not in the run where its assembly gives none. */
line_fact fact_of(const line &l);

/*
 * Whether the tokens name a symbol defined later in the run: one whose value
 * no EQU of numbers gives, or with `with_value`, any.
 */
bool names_later_symbol(const line &l, token_span items, bool with_value);

/* Whether the record at p, which is labelled, is an EQU. */
bool is_labelled_equ(const source_image &image, std::size_t p);

/* Whether node n uses a symbol that is defined later in the file, by a value not known here. */
bool uses_unknown_later_symbol(const line &l, const expr_tree &tree, int n, token_span items);

/*
 * Writes a symbol whose EQU comes later in the file, and whose value is
 * known, as that value; false, having written nothing, for any other.
 */
bool write_later_symbol(const line &l, unsigned index, line_text &out);

/* The operand's value in 16 bits, where it is known exactly. */
bool known_value(const line &l, const expr_tree &tree, token_span items, long long *value);

/*
 * What is known of node n's value: what the file's EQUs give, or its one
 * value where the run's assembly knows every label, symbol and $ of it.
 */
bool run_range(const line &l, const expr_tree &tree, int n, token_span items, value_range *v);

#endif
