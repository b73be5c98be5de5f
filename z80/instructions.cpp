/*
 * Holds the Z80 instruction table and the search that matches a mnemonic and two operand kinds to
 * a row. Each row gives a place for each operand and a base opcode with its prefixes, from which
 * the instruction's size follows. The search asks whether each kind fits its place and takes the
 * first row where both do, then tries the accumulator's other spelling for arithmetic and logic.
 * Values are not looked at here: a row may match and its value still be refused when it is
 * encoded.
 */
#include "z80/instructions.h"

#include <iterator>

#include "format/tokens.h"

namespace {

/* The mnemonics' keyword bytes, in the order of the format's table from 0x80. */
namespace m {
// Values count up from LD, so a name added or moved in the middle shifts every later one; the 68
// names run from 0x80 to 0xC3.
enum : unsigned char {
    LD = 0x80,
    JR,
    DJNZ,
    CALL,
    RET,
    JP,
    INC,
    DEC,
    PUSH,
    POP,
    RST,
    IN,
    OUT,
    IM,
    EX,
    ADD,
    ADC,
    SUB,
    SBC,
    AND,
    XOR,
    OR,
    CP,
    RLC,
    RRC,
    RL,
    RR,
    SLA,
    SRA,
    SLL,
    SRL,
    BIT,
    RES,
    SET,
    CPD,
    CPDR,
    CPI,
    CPIR,
    IND,
    INDR,
    INI,
    INIR,
    LDD,
    LDDR,
    LDI,
    LDIR,
    OUTD,
    OTDR,
    OUTI,
    OTIR,
    NEG,
    RETI,
    RETN,
    RLD,
    RRD,
    CCF,
    CPL,
    DAA,
    DI,
    EI,
    EXX,
    HALT,
    NOP,
    RLA,
    RLCA,
    RRA,
    RRCA,
    SCF,
};
} // namespace m

// These compile-time checks pin names along the list to the format's constants, so that an
// inserted or lost entry ahead of one of them stops the build. Two names swapped between the
// pinned ones would still pass.
static_assert(m::JP == MN_JP && m::RST == MN_RST && m::IM == MN_IM && m::EX == MN_EX,
              "the mnemonics follow the format's table");
static_assert(m::ADD == MN_ADD && m::CP == MN_CP && m::SLL == MN_SHIFT && m::SCF == 0xC3,
              "the mnemonics follow the format's table");

using P = operand_place;

// Each rule pairs a place with the shift of its field in the last opcode byte. The encoder reads
// the shift only for register, pair, condition and bit fields; in the other rules the 0 has no
// effect.
constexpr operand_rule NO{P::none, 0};
constexpr operand_rule A{P::a, 0};
constexpr operand_rule HL{P::hl, 0};
constexpr operand_rule IX{P::ix, 0};
constexpr operand_rule IY{P::iy, 0};
constexpr operand_rule SP{P::sp, 0};
constexpr operand_rule AT_HL{P::at_hl, 0};
constexpr operand_rule AT_C{P::at_c, 0};
constexpr operand_rule AT_SP{P::at_sp, 0};
constexpr operand_rule IXD{P::index_ix, 0};
constexpr operand_rule IYD{P::index_iy, 0};
constexpr operand_rule N{P::byte, 0};
constexpr operand_rule NN{P::word, 0};
// Takes a target address as its value; the encoder turns it into a distance.
constexpr operand_rule E{P::relative, 0};
constexpr operand_rule AT_NN{P::at_word, 0};
constexpr operand_rule R_LOW{P::r8, 0};  /* r in bits 0-2 */
constexpr operand_rule R_HIGH{P::r8, 3}; /* r in bits 3-5 */
// Pair numbers sit in bits 4 and 5, with BC, DE, HL and SP as 0 to 3: ADD HL,DE is $09 | 1 << 4 =
// $19.
constexpr operand_rule SS{P::pair_sp, 4};
// The same field, but 3 stands for AF instead of SP, which is why PUSH and POP need a rule of
// their own: PUSH AF is $C5 | $30 = $F5.
constexpr operand_rule QQ{P::pair_af, 4};
// JP C,nn is $C2 with condition 3 in bits 3 to 5: $C2 | $18 = $DA.
constexpr operand_rule CC{P::cond, 3};
// The bit number shares bits 3 to 5 with R_HIGH's field, leaving bits 0 to 2 for the register in
// BIT, SET and RES.
constexpr operand_rule B3{P::bit, 3};

} // namespace

/*
 * As the Z80 CPU User Manual groups them.  Where two rows take the same
 * operands the first is the one found: LD HL,(nn) is 2A, not ED 6B.
 */
// clang-format off
const instruction_row instruction_table[] = {
    /* 8-bit loads */
    {m::LD, R_HIGH, R_LOW, 0x40},
    {m::LD, R_HIGH, N, 0x06},
    {m::LD, R_HIGH, AT_HL, 0x46},
    {m::LD, R_HIGH, IXD, 0xDD46},
    {m::LD, R_HIGH, IYD, 0xFD46},
    {m::LD, AT_HL, R_LOW, 0x70},
    {m::LD, IXD, R_LOW, 0xDD70},
    {m::LD, IYD, R_LOW, 0xFD70},
    {m::LD, AT_HL, N, 0x36},
    {m::LD, IXD, N, 0xDD36},
    {m::LD, IYD, N, 0xFD36},
    {m::LD, A, {P::at_bc, 0}, 0x0A},
    {m::LD, A, {P::at_de, 0}, 0x1A},
    {m::LD, A, AT_NN, 0x3A},
    {m::LD, {P::at_bc, 0}, A, 0x02},
    {m::LD, {P::at_de, 0}, A, 0x12},
    {m::LD, AT_NN, A, 0x32},
    {m::LD, A, {P::i, 0}, 0xED57},
    {m::LD, A, {P::r, 0}, 0xED5F},
    {m::LD, {P::i, 0}, A, 0xED47},
    {m::LD, {P::r, 0}, A, 0xED4F},
    /* 16-bit loads */
    {m::LD, SS, NN, 0x01},
    {m::LD, IX, NN, 0xDD21},
    {m::LD, IY, NN, 0xFD21},
    {m::LD, HL, AT_NN, 0x2A},
    {m::LD, SS, AT_NN, 0xED4B},
    {m::LD, IX, AT_NN, 0xDD2A},
    {m::LD, IY, AT_NN, 0xFD2A},
    {m::LD, AT_NN, HL, 0x22},
    {m::LD, AT_NN, SS, 0xED43},
    {m::LD, AT_NN, IX, 0xDD22},
    {m::LD, AT_NN, IY, 0xFD22},
    {m::LD, SP, HL, 0xF9},
    {m::LD, SP, IX, 0xDDF9},
    {m::LD, SP, IY, 0xFDF9},
    {m::PUSH, QQ, NO, 0xC5},
    {m::PUSH, IX, NO, 0xDDE5},
    {m::PUSH, IY, NO, 0xFDE5},
    {m::POP, QQ, NO, 0xC1},
    {m::POP, IX, NO, 0xDDE1},
    {m::POP, IY, NO, 0xFDE1},
    /* exchanges, block transfers and searches */
    {m::EX, {P::de, 0}, HL, 0xEB},
    {m::EX, {P::af, 0}, {P::af, 0}, 0x08},
    {m::EXX, NO, NO, 0xD9},
    {m::EX, AT_SP, HL, 0xE3},
    {m::EX, AT_SP, IX, 0xDDE3},
    {m::EX, AT_SP, IY, 0xFDE3},
    {m::LDI, NO, NO, 0xEDA0},
    {m::LDIR, NO, NO, 0xEDB0},
    {m::LDD, NO, NO, 0xEDA8},
    {m::LDDR, NO, NO, 0xEDB8},
    {m::CPI, NO, NO, 0xEDA1},
    {m::CPIR, NO, NO, 0xEDB1},
    {m::CPD, NO, NO, 0xEDA9},
    {m::CPDR, NO, NO, 0xEDB9},
    /* 8-bit arithmetic and logic: ADD, ADC and SBC with A, the others without */
    {m::ADD, A, R_LOW, 0x80},
    {m::ADD, A, N, 0xC6},
    {m::ADD, A, AT_HL, 0x86},
    {m::ADD, A, IXD, 0xDD86},
    {m::ADD, A, IYD, 0xFD86},
    {m::ADC, A, R_LOW, 0x88},
    {m::ADC, A, N, 0xCE},
    {m::ADC, A, AT_HL, 0x8E},
    {m::ADC, A, IXD, 0xDD8E},
    {m::ADC, A, IYD, 0xFD8E},
    {m::SUB, R_LOW, NO, 0x90},
    {m::SUB, N, NO, 0xD6},
    {m::SUB, AT_HL, NO, 0x96},
    {m::SUB, IXD, NO, 0xDD96},
    {m::SUB, IYD, NO, 0xFD96},
    {m::SBC, A, R_LOW, 0x98},
    {m::SBC, A, N, 0xDE},
    {m::SBC, A, AT_HL, 0x9E},
    {m::SBC, A, IXD, 0xDD9E},
    {m::SBC, A, IYD, 0xFD9E},
    {m::AND, R_LOW, NO, 0xA0},
    {m::AND, N, NO, 0xE6},
    {m::AND, AT_HL, NO, 0xA6},
    {m::AND, IXD, NO, 0xDDA6},
    {m::AND, IYD, NO, 0xFDA6},
    {m::XOR, R_LOW, NO, 0xA8},
    {m::XOR, N, NO, 0xEE},
    {m::XOR, AT_HL, NO, 0xAE},
    {m::XOR, IXD, NO, 0xDDAE},
    {m::XOR, IYD, NO, 0xFDAE},
    {m::OR, R_LOW, NO, 0xB0},
    {m::OR, N, NO, 0xF6},
    {m::OR, AT_HL, NO, 0xB6},
    {m::OR, IXD, NO, 0xDDB6},
    {m::OR, IYD, NO, 0xFDB6},
    {m::CP, R_LOW, NO, 0xB8},
    {m::CP, N, NO, 0xFE},
    {m::CP, AT_HL, NO, 0xBE},
    {m::CP, IXD, NO, 0xDDBE},
    {m::CP, IYD, NO, 0xFDBE},
    {m::INC, R_HIGH, NO, 0x04},
    {m::INC, AT_HL, NO, 0x34},
    {m::INC, IXD, NO, 0xDD34},
    {m::INC, IYD, NO, 0xFD34},
    {m::DEC, R_HIGH, NO, 0x05},
    {m::DEC, AT_HL, NO, 0x35},
    {m::DEC, IXD, NO, 0xDD35},
    {m::DEC, IYD, NO, 0xFD35},
    /* general purpose and CPU control */
    {m::DAA, NO, NO, 0x27},
    {m::CPL, NO, NO, 0x2F},
    {m::NEG, NO, NO, 0xED44},
    {m::CCF, NO, NO, 0x3F},
    {m::SCF, NO, NO, 0x37},
    {m::NOP, NO, NO, 0x00},
    {m::HALT, NO, NO, 0x76},
    {m::DI, NO, NO, 0xF3},
    {m::EI, NO, NO, 0xFB},
    {m::IM, {P::mode, 0}, NO, 0xED46},
    /* 16-bit arithmetic */
    {m::ADD, HL, SS, 0x09},
    {m::ADC, HL, SS, 0xED4A},
    {m::SBC, HL, SS, 0xED42},
    {m::ADD, IX, {P::pair_ix, 4}, 0xDD09},
    {m::ADD, IY, {P::pair_iy, 4}, 0xFD09},
    {m::INC, SS, NO, 0x03},
    {m::INC, IX, NO, 0xDD23},
    {m::INC, IY, NO, 0xFD23},
    {m::DEC, SS, NO, 0x0B},
    {m::DEC, IX, NO, 0xDD2B},
    {m::DEC, IY, NO, 0xFD2B},
    /* rotates and shifts; SLL is the undocumented shift, the format's "???" */
    {m::RLCA, NO, NO, 0x07},
    {m::RLA, NO, NO, 0x17},
    {m::RRCA, NO, NO, 0x0F},
    {m::RRA, NO, NO, 0x1F},
    {m::RLC, R_LOW, NO, 0xCB00},
    {m::RLC, AT_HL, NO, 0xCB06},
    {m::RLC, IXD, NO, 0xDDCB06},
    {m::RLC, IYD, NO, 0xFDCB06},
    {m::RRC, R_LOW, NO, 0xCB08},
    {m::RRC, AT_HL, NO, 0xCB0E},
    {m::RRC, IXD, NO, 0xDDCB0E},
    {m::RRC, IYD, NO, 0xFDCB0E},
    {m::RL, R_LOW, NO, 0xCB10},
    {m::RL, AT_HL, NO, 0xCB16},
    {m::RL, IXD, NO, 0xDDCB16},
    {m::RL, IYD, NO, 0xFDCB16},
    {m::RR, R_LOW, NO, 0xCB18},
    {m::RR, AT_HL, NO, 0xCB1E},
    {m::RR, IXD, NO, 0xDDCB1E},
    {m::RR, IYD, NO, 0xFDCB1E},
    {m::SLA, R_LOW, NO, 0xCB20},
    {m::SLA, AT_HL, NO, 0xCB26},
    {m::SLA, IXD, NO, 0xDDCB26},
    {m::SLA, IYD, NO, 0xFDCB26},
    {m::SRA, R_LOW, NO, 0xCB28},
    {m::SRA, AT_HL, NO, 0xCB2E},
    {m::SRA, IXD, NO, 0xDDCB2E},
    {m::SRA, IYD, NO, 0xFDCB2E},
    {m::SLL, R_LOW, NO, 0xCB30},
    {m::SLL, AT_HL, NO, 0xCB36},
    {m::SLL, IXD, NO, 0xDDCB36},
    {m::SLL, IYD, NO, 0xFDCB36},
    {m::SRL, R_LOW, NO, 0xCB38},
    {m::SRL, AT_HL, NO, 0xCB3E},
    {m::SRL, IXD, NO, 0xDDCB3E},
    {m::SRL, IYD, NO, 0xFDCB3E},
    {m::RLD, NO, NO, 0xED6F},
    {m::RRD, NO, NO, 0xED67},
    /* bit set, reset and test */
    {m::BIT, B3, R_LOW, 0xCB40},
    {m::BIT, B3, AT_HL, 0xCB46},
    {m::BIT, B3, IXD, 0xDDCB46},
    {m::BIT, B3, IYD, 0xFDCB46},
    {m::SET, B3, R_LOW, 0xCBC0},
    {m::SET, B3, AT_HL, 0xCBC6},
    {m::SET, B3, IXD, 0xDDCBC6},
    {m::SET, B3, IYD, 0xFDCBC6},
    {m::RES, B3, R_LOW, 0xCB80},
    {m::RES, B3, AT_HL, 0xCB86},
    {m::RES, B3, IXD, 0xDDCB86},
    {m::RES, B3, IYD, 0xFDCB86},
    /* jumps */
    {m::JP, NN, NO, 0xC3},
    {m::JP, CC, NN, 0xC2},
    {m::JR, E, NO, 0x18},
    {m::JR, {P::cond_jr, 3}, E, 0x20},
    {m::JP, AT_HL, NO, 0xE9},
    {m::JP, {P::at_ix, 0}, NO, 0xDDE9},
    {m::JP, {P::at_iy, 0}, NO, 0xFDE9},
    {m::DJNZ, E, NO, 0x10},
    /* calls and returns */
    {m::CALL, NN, NO, 0xCD},
    {m::CALL, CC, NN, 0xC4},
    {m::RET, NO, NO, 0xC9},
    {m::RET, CC, NO, 0xC0},
    {m::RETI, NO, NO, 0xED4D},
    {m::RETN, NO, NO, 0xED45},
    {m::RST, {P::restart, 0}, NO, 0xC7},
    /* input and output; IN (C) and OUT (C),0 are undocumented */
    {m::IN, A, {P::port, 0}, 0xDB},
    {m::IN, R_HIGH, AT_C, 0xED40},
    {m::IN, AT_C, NO, 0xED70},
    {m::INI, NO, NO, 0xEDA2},
    {m::INIR, NO, NO, 0xEDB2},
    {m::IND, NO, NO, 0xEDAA},
    {m::INDR, NO, NO, 0xEDBA},
    {m::OUT, {P::port, 0}, A, 0xD3},
    {m::OUT, AT_C, R_HIGH, 0xED41},
    {m::OUT, AT_C, {P::zero, 0}, 0xED71},
    {m::OUTI, NO, NO, 0xEDA3},
    {m::OTIR, NO, NO, 0xEDB3},
    {m::OUTD, NO, NO, 0xEDAB},
    {m::OTDR, NO, NO, 0xEDBB},
};
// clang-format on

const std::size_t INSTRUCTION_COUNT = std::size(instruction_table);

// The count comes from the number's magnitude, so a prefix must not be zero. NOP, with opcode 0,
// still counts as one byte, $ED44 as two and $DDCB06 as three.
std::size_t opcode_count(const instruction_row &row) {
    return row.opcode > 0xFFFF ? 3 : row.opcode > 0xFF ? 2 : 1;
}

// Counts only the bytes that follow the opcode. Registers, bit numbers, modes and restarts are
// part of the opcode itself and take the default of 0. It must agree with what put_value writes in
// the encoder, or sizes and code would drift apart.
std::size_t operand_bytes(operand_place place) {
    switch (place) {
    case P::index_ix:
    case P::index_iy:
    case P::byte:
    case P::relative:
    case P::port:
        return 1;
    case P::word:
    case P::at_word:
        return 2;
    default:
        return 0;
    }
}

// LD (IX+d),n has two opcode bytes, a displacement and a value, so 4; BIT b,(IX+d) has three and a
// displacement, also 4, as the bit number adds nothing. The encoder's buffer holds no more than
// that, so a longer row would overrun it.
std::size_t row_size(const instruction_row &row) {
    return opcode_count(row) + operand_bytes(row.first.place) + operand_bytes(row.second.place);
}

namespace {

using K = operand_kind;

/* The operand kinds of a fixed place, in the order of operand_place from `a`. */
constexpr K FIXED_KINDS[] = {K::reg_a,   K::reg_i,   K::reg_r,   K::pair_de, K::pair_hl, K::pair_sp,
                             K::pair_ix, K::pair_iy, K::pair_af, K::at_hl,   K::at_bc,   K::at_de,
                             K::at_sp,   K::at_c,    K::at_ix,   K::at_iy};
// Checks the number of entries only. Two kinds in the wrong order would still compile, and
// fits_place would then match the wrong operands.
static_assert(std::size(FIXED_KINDS) == static_cast<std::size_t>(P::at_iy),
              "one kind for each fixed place");

// Both ends are included, and the answer depends on the order in which operand_kind lists its
// members.
bool kind_between(K kind, K first, K last) {
    return kind >= first && kind <= last;
}

// All of these take a plain value, whatever its size. BIT 9,A therefore finds its row, and the
// encoder is what reports the bad bit number.
bool is_value_place(P place) {
    return place == P::bit || place == P::byte || place == P::word || place == P::relative ||
           place == P::mode || place == P::restart || place == P::zero;
}

/* Register C and condition C are two tokens of one text: either stands for the other. */
K as_register(K kind) {
    return kind == K::cond_c ? K::reg_c : kind;
}

// The third pair is HL, IX or IY according to the instruction, as all three share field value 2.
// ADD IX,HL finds no row for that reason: its field could only mean IX.
bool fits_pair(K kind, K third) {
    return kind == K::pair_bc || kind == K::pair_de || kind == third || kind == K::pair_sp;
}

} // namespace

// Goes from the narrowest test to the widest: no operand, then one fixed kind, then a plain value,
// then the places that take a range of kinds. It judges kinds alone, never values.
bool fits_place(operand_kind kind, operand_place place) {
    // An absent operand fits only an empty place, and an empty place takes nothing else, so a row
    // matches only a statement with the same number of operands.
    if (place == P::none)
        return kind == K::none;
    // The 1 taken off skips P::none, which comes before P::a, so that P::a reads the first entry.
    if (place >= P::a && place <= P::at_iy)
        return as_register(kind) == FIXED_KINDS[static_cast<std::size_t>(place) - 1];
    if (is_value_place(place))
        return kind == K::value;
    switch (place) {
    case P::r8:
        // C must become the register before the range test, since its condition token is not among
        // the registers' kinds.
        kind = as_register(kind);
        return kind_between(kind, K::reg_a, K::reg_l);
    case P::pair_sp:
        return fits_pair(kind, K::pair_hl);
    case P::pair_af:
        // AF is accepted here and not in fits_pair, because the two fields give their last number
        // to different pairs.
        return kind_between(kind, K::pair_bc, K::pair_hl) || kind == K::pair_af;
    case P::pair_ix:
        return fits_pair(kind, K::pair_ix);
    case P::pair_iy:
        return fits_pair(kind, K::pair_iy);
    case P::cond:
        // The swap runs the other way from as_register: a C read as a register becomes the
        // condition, so that RET C matches whichever token it came as.
        return kind_between(kind == K::reg_c ? K::cond_c : kind, K::cond_nz, K::cond_m);
    case P::cond_jr:
        // JR's range stops at condition C, so JR PO finds no row although JP PO does.
        return kind_between(kind == K::reg_c ? K::cond_c : kind, K::cond_nz, K::cond_c);
    case P::index_ix:
        // A bare (IX) fits as well as (IX+d), so LD A,(IX) finds the indexed row and still gets a
        // displacement byte. JP (IX) has the fixed place at_ix instead, which refuses a written
        // displacement.
        return kind == K::at_ix || kind == K::at_ix_d;
    case P::index_iy:
        return kind == K::at_iy || kind == K::at_iy_d;
    case P::at_word:
    case P::port:
        // A value in brackets is one kind for both places; the row decides whether it is a 16-bit
        // address, as in LD A,(nn), or a port byte, as in IN A,(n).
        return kind == K::at_value;
    default:
        return false;
    }
}

namespace {

// Searches in table order and stops at the first match, so the order of rows that accept the same
// operands decides the opcode.
const instruction_row *first_row(unsigned mnemonic, K first, K second) {
    for (const instruction_row &row : instruction_table)
        if (row.mnemonic == mnemonic && fits_place(first, row.first.place) &&
            fits_place(second, row.second.place))
            return &row;
    return nullptr;
}

bool takes_accumulator(unsigned mnemonic) {
    // Holds because ADD to CP are eight mnemonics in a row: ADD, ADC, SUB, SBC, AND, XOR, OR and
    // CP.
    return mnemonic >= MN_ADD && mnemonic <= MN_CP;
}

} // namespace

// Tries the operands as written first, and only when that fails the other spelling of the
// accumulator. The caller learns through read how to rearrange its operands to suit the row. When
// the result is null, read may still say added or dropped, so it means something only along with a
// row.
const instruction_row *find_row(unsigned mnemonic, operand_kind first, operand_kind second,
                                accumulator *read) {
    accumulator how = accumulator::as_written;
    const instruction_row *row = first_row(mnemonic, first, second);
    // ADD B has no row of its own and is searched again as ADD A,B. This test comes before the one
    // for A as first operand, so a lone ADD A becomes ADD A,A.
    if (row == nullptr && takes_accumulator(mnemonic) && second == K::none) {
        how = accumulator::added;
        row = first_row(mnemonic, K::reg_a, first);
    } else if (row == nullptr && takes_accumulator(mnemonic) && first == K::reg_a) {
        // SUB A,B is searched again as SUB B, since the table lists SUB, AND, XOR, OR and CP with
        // one operand.
        how = accumulator::dropped;
        row = first_row(mnemonic, second, K::none);
    }
    // A caller that needs only the row or its size, such as instruction_size, can leave read out.
    if (read != nullptr)
        *read = how;
    return row;
}
