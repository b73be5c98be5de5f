#ifndef QM2TXT_TESTS_Z80_FORMS_H
#define QM2TXT_TESTS_Z80_FORMS_H

/*
 * The Z80 code of every mnemonic and operand shape that the tokenised format
 * can spell, as the differential tests' own data: written from the Z80's
 * documentation, checked against z80-unknown-coff-objdump by
 * tests/differential.py, and kept apart from qm2asm so that it can check it.
 */

#include <string>
#include <vector>

#include "fixture.h"

namespace z80 {

using fx::bytes;

/* What a field of an operand is: its bytes in the code and the values that fit it. */
enum class field {
    word,         /* two bytes, any 16-bit value */
    byte,         /* one byte, 0 to 255 or -128 to -1 */
    port,         /* the port of IN A,(n) and OUT (n),A, as a byte */
    displacement, /* one byte after IX or IY, -128 to 127 */
    relative,     /* JR and DJNZ: the target, reached from the next instruction's address */
    mode,         /* IM: 0, 1 or 2, each its own opcode */
    restart,      /* RST: 0 to $38 in steps of 8, the opcode itself */
    bit,          /* BIT, RES and SET: 0 to 7, added to the opcode as bits 3 to 5 */
    size,         /* DS and DEFS: that many bytes of 0 */
    fill          /* DS and DEFS after the size: the byte that each of them is, as a byte */
};

struct shape {
    std::string name;         /* as the listing writes it, each field an "e" */
    std::vector<bytes> parts; /* the tokens before, between and after the fields */
    std::vector<field> fields;
    bytes code;       /* the bytes before the fields' own */
    bytes code_after; /* the bytes after them: an indexed shift's or bit's opcode */
    bool data;        /* a directive, which a disassembler does not show */
};

/*
 * Every shape, instructions first, then DB, DW, DEFB, DEFW, DS and DEFS of
 * one expression, and DS and DEFS of a size and a fill.
 */
const std::vector<shape> &shapes();
/* The shape of that name; the name must be one of the table's. */
const shape &shape_named(const std::string &name);

/* The shape's size in bytes, DS's counted for a size of `size`. */
unsigned size_of(const shape &s, unsigned size = 0);

/*
 * The code of the shape at address `here` for the fields' values, or false
 * where a value does not fit its field.  Values are exact; the code takes
 * their low 16 bits, as the meaning of the program reads them.
 */
bool encode(const shape &s, const std::vector<long long> &values, unsigned here, bytes &code);

/* A value that fits the field, for the table's check. */
long long sample(field f, unsigned here);
/* How z80-unknown-coff-objdump shows the shape's sample code at that address; "" for data. */
std::string shown(const shape &s, unsigned here);

/* The bytes in hex, two lower-case digits each, as the tests' tables write code. */
std::string hex_of(const bytes &b);

} // namespace z80

#endif
