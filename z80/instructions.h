#ifndef QM2TXT_Z80_INSTRUCTIONS_H
#define QM2TXT_Z80_INSTRUCTIONS_H

/*
 * The Z80's instruction set as one table of rows, in the shapes that the
 * tokenised format can write: each row is a mnemonic (the format's keyword
 * byte), what each of its two operands may be, and the opcode bytes with
 * every field of an operand at zero.
 *
 * An operand is one of three things in a row.  A fixed operand (A, (HL),
 * (SP)) adds nothing to the code.  A field (a register, a register pair, a
 * condition, a bit number) is a small number shifted into the last opcode
 * byte.  A value (a byte, a word, a displacement, a relative jump, a port)
 * takes bytes of its own after the opcode, the displacement first; in the
 * four-byte forms DD CB d op and FD CB d op the displacement stands before
 * the last opcode byte.  IM's mode and RST's address change the last opcode
 * byte too.  So an instruction's size is its row's alone, never its values'.
 */

#include <cstddef>

/* What an operand of a statement is, from its tokens alone. */
// clang-format off
enum class operand_kind : unsigned char {
    none,
    reg_a, reg_b, reg_c, reg_d, reg_e, reg_h, reg_l, reg_i, reg_r,
    pair_bc, pair_de, pair_hl, pair_sp, pair_ix, pair_iy, pair_af,
    cond_nz, cond_z, cond_nc, cond_c, cond_po, cond_pe, cond_p, cond_m,
    at_hl, at_bc, at_de, at_sp, at_c,
    at_ix, at_iy,     /* (IX) and (IY), without a displacement */
    at_ix_d, at_iy_d, /* (IX+d) and (IY+d): the operand's value is d */
    at_value,         /* (nn), or the port (n) of IN and OUT */
    value,
};

/* What a row takes in one operand's place, and where it goes in the code. */
enum class operand_place : unsigned char {
    none,
    /* Fixed operands, which add nothing. */
    a, i, r, de, hl, sp, ix, iy, af, at_hl, at_bc, at_de, at_sp, at_c, at_ix, at_iy,
    /* Fields of the last opcode byte, at the row's shift. */
    r8,       /* B C D E H L A: 0-5 and 7 */
    pair_sp,  /* BC DE HL SP: 0-3 */
    pair_af,  /* BC DE HL AF: 0-3 */
    pair_ix,  /* BC DE IX SP: 0-3 */
    pair_iy,  /* BC DE IY SP: 0-3 */
    cond,     /* NZ Z NC C PO PE P M: 0-7 */
    cond_jr,  /* NZ Z NC C: 0-3 */
    bit,      /* a value 0-7 */
    /* Values with bytes of their own. */
    index_ix, /* (IX+d) or (IX): d, one byte */
    index_iy,
    byte,     /* n, one byte */
    word,     /* nn, two bytes, low first */
    relative, /* e: the distance from the next instruction, one byte */
    at_word,  /* (nn), two bytes */
    port,     /* (n) of IN A,(n) and OUT (n),A, one byte */
    /* Values that choose the last opcode byte. */
    mode,     /* IM 0, 1, 2: 46, 56, 5E */
    restart,  /* RST 0-$38 by 8, added to the opcode */
    zero,     /* the 0 of OUT (C),0 */
};
// clang-format on

struct operand_rule {
    operand_place place;
    unsigned char shift; /* where a field goes in the last opcode byte */
};

/*
 * The opcode as one number, its first byte highest: 0x40, 0xED4B, 0xDDCB46.
 * Every opcode of more than one byte starts with CB, DD, ED or FD, so the
 * number gives the count of its bytes too.
 */
struct instruction_row {
    unsigned char mnemonic;
    operand_rule first;
    operand_rule second;
    unsigned long opcode;
};

constexpr std::size_t MAX_OPCODE_BYTES = 3;

/* The count of the row's opcode bytes, 1 to 3. */
std::size_t opcode_count(const instruction_row &row);

extern const instruction_row instruction_table[];
extern const std::size_t INSTRUCTION_COUNT;

/* The bytes that a row's operands add after the opcode. */
std::size_t operand_bytes(operand_place place);

/* The size of an instruction of the row: opcode, displacement and value bytes. */
std::size_t row_size(const instruction_row &row);

/* Whether an operand of the kind can stand in the place. */
bool fits_place(operand_kind kind, operand_place place);

/* How the operands were read to find the row. */
enum class accumulator : unsigned char { as_written, added, dropped };

/*
 * The row for the mnemonic and operands, or nullptr.  ADD, ADC, SUB, SBC,
 * AND, XOR, OR and CP take the accumulator written or left out: ADD B is
 * ADD A,B (the A added) and SUB A,B is SUB B (the A dropped).
 */
const instruction_row *find_row(unsigned mnemonic, operand_kind first, operand_kind second,
                                accumulator *read = nullptr);

#endif
