#ifndef QM2TXT_TESTS_PROGRAM_MODEL_H
#define QM2TXT_TESTS_PROGRAM_MODEL_H

/*
 * The programs of the whole-program differential test as records of terms,
 * their tokens, and what they mean: a two-pass assembly of the records in the
 * order of assembly, from the table of tests/z80_forms.cpp.
 */

#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "z80_forms.h"

namespace programs {

using fx::bytes;

constexpr unsigned ORIGIN = 0x8000;

/* A term of an expression and the operator before it: ' ' for the first, '_' a leading minus. */
struct term {
    char op;
    enum { number, symbol, here, character } kind;
    long long value; /* the number, the symbol's index or the character's code */
    unsigned base;
};
using expr = std::vector<term>;

struct record {
    enum { label_only, instruction, equ, org, ds, data, include, end, global } kind;
    int label = -1;
    const z80::shape *shape = nullptr;
    std::vector<expr> values; /* the fields, the EQU's, ORG's or DS's value, the items, GLOBAL's */
    bytes after; /* tokens after an instruction's operands, which no instruction takes */
    std::vector<std::string> strings; /* a data item's string, where it is one */
    bytes mnemonic;                   /* of data and DS */
    bool words = false;               /* data of DW and DEFW */
    std::string tag;                  /* what it was made to test */
    unsigned file = 0;                /* the file that holds it */
    unsigned included = 0;            /* the file that an INCLUDE names */
    std::size_t index = 0; /* its place in the program as made, which a smaller case keeps */
};

/* What the program means, by a two-pass assembly. */
struct meaning {
    std::vector<long long> symbols;
    std::vector<bool> known;
    std::vector<unsigned> address, size;
    std::vector<bool> named; /* a record without a certain meaning */
    bytes code;              /* from ORIGIN on, gaps of ORG as zeros */
};

/* The tokens of an expression, and of a record's statement; an INCLUDE names files[r.included]. */
bytes tokens_of(const expr &e);
bytes statement_of(const record &r, const std::vector<std::string> &files);

/* What the records mean, assembled from ORIGIN on, every value to its fixpoint. */
meaning assemble(const std::vector<record> &records, unsigned symbol_count);

/*
 * The records whose index is listed, and every definition that they need:
 * an EQU whole, a label as a line of its own; the first ORG, the last byte
 * and END always.
 */
std::vector<record> keep_only(const std::vector<record> &records, const std::set<std::size_t> &keep,
                              unsigned symbol_count);
/* A list such as 0-40,52 as its numbers. */
std::set<std::size_t> parse_list(const std::string &list);

} // namespace programs

#endif
