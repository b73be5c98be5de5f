#ifndef QM2TXT_Z80_ENCODE_H
#define QM2TXT_Z80_ENCODE_H

/*
 * The code of one statement, from its operands' kinds and their values
 * already worked out: the walk over the instruction table, and the data
 * directives.  The values are 16-bit, read with or without a sign.
 */

#include <cstddef>
#include <vector>

#include "z80/instructions.h"

enum class encode_error : unsigned char {
    none,
    no_such_instruction, /* no row takes these operands */
    word_range,          /* a value past 16 bits, with or without a sign */
    byte_range,          /* a byte past 0-255 and -128 to -1 */
    displacement_range,  /* a displacement past -128 to 127 */
    jump_range,          /* a relative jump past -128 to 127 from the next instruction */
    bad_mode,            /* IM takes 0, 1 or 2 */
    bad_restart,         /* RST takes 0 to $38, by 8 */
    bad_bit,             /* a bit number past 0-7 */
    not_zero,            /* OUT (C),0 takes only 0 */
    string_as_value,     /* a string of other than one character where a value stands */
};

struct operand {
    operand_kind kind;
    long value; /* the value, the displacement or the port; 0 for a register */
};

constexpr std::size_t MAX_INSTRUCTION_BYTES = 4;

struct encoding {
    unsigned char bytes[MAX_INSTRUCTION_BYTES];
    std::size_t size;
    encode_error error;
};

/* The bounds of the values, as 16-bit values read with or without a sign. */
bool fits_word(long v);
bool fits_byte(long v);
bool fits_displacement(long v);

/* The size of the instruction, which its values never change; 0 where no row takes it. */
std::size_t instruction_size(unsigned mnemonic, operand_kind first, operand_kind second);

/* The code of the instruction at the address, or the first error of its values. */
encoding encode_instruction(unsigned mnemonic, const operand &first, const operand &second,
                            long address);

/* An item of DB, DEFB, DM, DEFM, DW, DEFW, DS or DEFS: a string or a value. */
struct data_item {
    bool is_string;
    const unsigned char *text;
    std::size_t length;
    long value;
};

/* Whether the mnemonic is a directive that lays down bytes: DB DW DS DM and their DEF forms. */
bool is_data_statement(unsigned mnemonic);

/*
 * The size of the directive's bytes, and whether it is known: DS's size is
 * its first item's value, every other directive's comes from its items alone.
 */
bool data_size(unsigned mnemonic, const data_item *items, std::size_t count, std::size_t *size);

/*
 * Appends the directive's bytes: a string's characters in DB and DM, a
 * byte or a word for each value, DS's size in bytes of its fill (0 unless a
 * second item gives one).  Returns the first error, with nothing appended.
 */
encode_error encode_data(unsigned mnemonic, const data_item *items, std::size_t count,
                         std::vector<unsigned char> &out);

#endif
