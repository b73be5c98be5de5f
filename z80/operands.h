#ifndef QM2TXT_Z80_OPERANDS_H
#define QM2TXT_Z80_OPERANDS_H

/*
 * A record's statement as the assembly reads it: its mnemonic, its operands
 * split at the commas outside parentheses, what each operand is, and the
 * value of an operand's expression, read from left to right in 16 bits.
 */

#include <cstddef>
#include <vector>

#include "format/statement.h"
#include "z80/instructions.h"

/* Tokens held elsewhere, from `first` on. */
struct token_slice {
    const token *first;
    std::size_t count;

    const token &operator[](std::size_t i) const { return first[i]; }
    bool empty() const { return count == 0; }
};

/* A record holds at most 127 bytes: at most one token for each, and one operand more than commas.
 */
constexpr std::size_t MAX_RECORD_TOKENS = 128;

/* A list of a record's tokens or operands, kept in place, so that reading one allocates nothing. */
template <class T> struct record_list {
    T items[MAX_RECORD_TOKENS];
    std::size_t count;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T &operator[](std::size_t i) const { return items[i]; }
    const T *begin() const { return items; }
    const T *end() const { return items + count; }
};

/* One record's label, mnemonic and operands, read once. */
struct statement_tokens {
    bool labelled;
    unsigned label;
    unsigned mnemonic; /* 0 where the record has none */
    bool stray;        /* tokens before the mnemonic, or without one, other than a comment */
    record_list<token> tokens; /* the operands' tokens, the bytes that mean nothing left out */
    record_list<token_slice> operands;
};

/* Reads the record at p; the statement's lists are filled again. */
void read_statement(const source_image &image, std::size_t p, statement_tokens &s);

/*
 * What the operand is, and the tokens of its value: all of them for a value
 * or (nn), those inside the parentheses for (nn), and those after IX or IY,
 * the sign first, for (IX+d) and (IY+d).
 */
operand_kind kind_of(token_slice operand, token_slice *value);

enum class value_error : unsigned char {
    none,
    not_an_expression,
    unknown_symbol, /* a symbol whose value is not known: `symbol` says which */
    unknown_here,   /* $ where the address is not known */
    division_by_zero,
    string_as_value, /* a string of other than one character */
};

/* The values that an expression's symbols and $ have, where they are known. */
struct value_source {
    bool (*symbol)(const void *context, unsigned index, long *value);
    const void *context;
    bool here_known;
    long here;
};

struct value_result {
    value_error error;
    long value;      /* 0 to 65535 */
    unsigned symbol; /* the symbol not known, for unknown_symbol */
};

/*
 * The value of the tokens as one expression: every operator binds alike,
 * from left to right, a sign before an operand binds first, parentheses
 * group, and each step is taken in 16 bits without a sign (so / and MOD
 * divide without one).  A string of one character is its code.
 */
value_result evaluate(token_slice tokens, const source_image &image, const value_source &values);

/* The symbols that the tokens name, by index, in their order. */
void symbols_in(token_slice tokens, std::vector<unsigned> &out);

#endif
