/*
 * Writes the assembler check's program: one instruction for each mnemonic
 * that pasmo, z80asm and GNU as share, with every kind of operand, and the
 * directives they share.  Beside each instruction stands its machine code from
 * the Z80's instruction set, so a wrong keyword text shows up as wrong code.
 *
 * Usage: make_interop DIR writes DIR/interop.qm, the machine code as
 * DIR/interop.bin, and DIR/interop.map, a line per instruction of its listing
 * line, address and code.
 */

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"

using namespace fx;

namespace {

// The values 0, 1 and 2 go to sym() and label() as symbol numbers. The names are added at the end
// of main in this same order, so a new symbol needs its place in both lists.
enum symbol : unsigned { WORD, PORT, OFFS };
// Used for the ORG line and for the addresses in the map, which have to agree. LD HL,$ also
// carries an address counted from here.
constexpr unsigned ORIGIN = 0x8000;

// One instruction twice over: its tokenised statement and the bytes it must assemble to. The bytes
// are written by hand and not derived from the statement, which is what makes the comparison a
// real check.
struct row {
    bytes statement;
    bytes code;
    /* The code ends with the instruction's own address, as LD HL,$ does. */
    bool ends_with_address = false;
};

// Short form for operand words in the table. The Z80 keeps the low byte first, so 0x1234 stands in
// the code as 34 12.
bytes w(unsigned v) {
    return value16(v);
}

/* LD A,(IX+5) and the like: "(", the register, the sign, the number, ")". */
bytes indexed(const bytes &reg, const bytes &sign, unsigned d) {
    // The sign is a token of its own, so d is the size of the displacement without its sign. A
    // negative one is given as MINUS and 3, not as a negative number.
    return join({LPAREN, reg, sign, dec(d), RPAREN});
}
// Serves registers and symbols alike, as in (HL), (C), (WORD) and (PORT).
bytes at(const bytes &inner) {
    return join({LPAREN, inner, RPAREN});
}

// In the machine code the displacement is one signed byte: +5 is 05, and -3 is 256 - 3 = 253, or
// FD.
const bytes IX5 = indexed(op::IX, PLUS, 5), IYm3 = indexed(op::IY, MINUS, 3);

// Rows come back in listing order. A row can be added or moved freely as long as it is one listing
// line, since main works out line numbers and addresses from the order and the code sizes. Jumps
// to $ keep their bytes wherever they stand, because they are relative.
std::vector<row> instructions() {
    using namespace mn;
    // These references let the rows read like assembler source. C serves both as the register and,
    // in one JR row, as the carry condition; that row expects the same 38 FE as the one written
    // with op::CY.
    const bytes &A = op::A, &B = op::B, &C = op::C, &D = op::D, &E = op::E, &H = op::H, &L = op::L,
                &BC = op::BC, &DE = op::DE, &HL = op::HL, &SP = op::SP, &IX = op::IX, &IY = op::IY,
                &AF = op::AF;
    // The rows below have the EQU values from main worked into their bytes: OFFS*3+1 is 5*3+1 =
    // 16, so 3E 10, and WORD/2 is 0x091A, so 1A 09. Changing an EQU means changing these rows as
    // well.
    const bytes word = sym(WORD), port = sym(PORT), offs = sym(OFFS);
    // Relative jumps count from the end of their two bytes: JR $ needs -2, which is FE, JR $+5
    // needs 03 and JR Z,$+2 needs 00. In the CB group with IX or IY the displacement stands before
    // the last opcode byte, so RR (IX+3) is DD CB 03 1E. LD HL,(WORD) expects the short form 2A,
    // not the longer one with the ED prefix. The row marked true gives just the opcode 21; main
    // adds the address.
    return {
        /* 8-bit loads */
        {join({LD, A, COMMA, B}), {0x78}},
        {join({LD, C, COMMA, A}), {0x4F}},
        {join({LD, B, COMMA, dec(5)}), {0x06, 0x05}},
        {join({LD, A, COMMA, at(HL)}), {0x7E}},
        {join({LD, at(HL), COMMA, hex(0x0A)}), {0x36, 0x0A}},
        {join({LD, A, COMMA, at(BC)}), {0x0A}},
        {join({LD, at(DE), COMMA, A}), {0x12}},
        {join({LD, A, COMMA, at(word)}), join({{0x3A}, w(0x1234)})},
        {join({LD, at(word), COMMA, A}), join({{0x32}, w(0x1234)})},
        {join({LD, A, COMMA, IX5}), {0xDD, 0x7E, 0x05}},
        {join({LD, IYm3, COMMA, B}), {0xFD, 0x70, 0xFD}},
        {join({LD, indexed(IX, PLUS, 0), COMMA, hex(0xFF)}), {0xDD, 0x36, 0x00, 0xFF}},
        {join({LD, op::I, COMMA, A}), {0xED, 0x47}},
        {join({LD, A, COMMA, op::I}), {0xED, 0x57}},
        {join({LD, op::R, COMMA, A}), {0xED, 0x4F}},
        {join({LD, A, COMMA, op::R}), {0xED, 0x5F}},
        /* 16-bit loads, numbers in each base and form */
        {join({LD, HL, COMMA, dec(1000)}), {0x21, 0xE8, 0x03}},
        {join({LD, DE, COMMA, hex(0x05)}), {0x11, 0x05, 0x00}},
        {join({LD, BC, COMMA, bin(0x1234)}), {0x01, 0x34, 0x12}},
        {join({LD, SP, COMMA, bin(0x05)}), {0x31, 0x05, 0x00}},
        {join({LD, IX, COMMA, hex(0x1234)}), {0xDD, 0x21, 0x34, 0x12}},
        {join({LD, HL, COMMA, at(word)}), join({{0x2A}, w(0x1234)})},
        {join({LD, at(word), COMMA, HL}), join({{0x22}, w(0x1234)})},
        {join({LD, DE, COMMA, at(word)}), join({{0xED, 0x5B}, w(0x1234)})},
        {join({LD, at(word), COMMA, SP}), join({{0xED, 0x73}, w(0x1234)})},
        {join({LD, IY, COMMA, at(word)}), join({{0xFD, 0x2A}, w(0x1234)})},
        {join({LD, SP, COMMA, HL}), {0xF9}},
        {join({LD, SP, COMMA, IX}), {0xDD, 0xF9}},
        /* expressions and the location counter */
        {join({LD, A, COMMA, offs, PLUS, dec(2)}), {0x3E, 0x07}},
        {join({LD, A, COMMA, offs, TIMES, dec(3), PLUS, dec(1)}), {0x3E, 0x10}},
        {join({LD, HL, COMMA, word, TIMES, dec(2)}), {0x21, 0x68, 0x24}},
        {join({LD, BC, COMMA, word, DIVIDE, dec(2)}), {0x01, 0x1A, 0x09}},
        {join({LD, DE, COMMA, word, MINUS, dec(1)}), {0x11, 0x33, 0x12}},
        {join({LD, HL, COMMA, op::HERE}), {0x21}, true},
        /* exchanges and blocks */
        {join({EX, DE, COMMA, HL}), {0xEB}},
        {join({EX, at(SP), COMMA, HL}), {0xE3}},
        {join({EX, at(SP), COMMA, IX}), {0xDD, 0xE3}},
        {EXX, {0xD9}},
        {LDI, {0xED, 0xA0}},
        {LDIR, {0xED, 0xB0}},
        {LDD, {0xED, 0xA8}},
        {LDDR, {0xED, 0xB8}},
        {CPI, {0xED, 0xA1}},
        {CPIR, {0xED, 0xB1}},
        {CPD, {0xED, 0xA9}},
        {CPDR, {0xED, 0xB9}},
        {INI, {0xED, 0xA2}},
        {INIR, {0xED, 0xB2}},
        {IND, {0xED, 0xAA}},
        {INDR, {0xED, 0xBA}},
        {OUTI, {0xED, 0xA3}},
        {OTIR, {0xED, 0xB3}},
        {OUTD, {0xED, 0xAB}},
        {OTDR, {0xED, 0xBB}},
        /* 8-bit arithmetic and logic */
        {join({ADD, A, COMMA, B}), {0x80}},
        {join({ADD, A, COMMA, dec(5)}), {0xC6, 0x05}},
        {join({ADC, A, COMMA, at(HL)}), {0x8E}},
        {join({ADC, A, COMMA, hex(0x10)}), {0xCE, 0x10}},
        {join({SUB, C}), {0x91}},
        {join({SUB, dec(5)}), {0xD6, 0x05}},
        {join({SBC, A, COMMA, D}), {0x9A}},
        {join({SBC, A, COMMA, bin(1)}), {0xDE, 0x01}},
        {join({AND, E}), {0xA3}},
        {join({AND, hex(0x0F)}), {0xE6, 0x0F}},
        {join({XOR, A}), {0xAF}},
        {join({XOR, indexed(IX, PLUS, 1)}), {0xDD, 0xAE, 0x01}},
        {join({OR, H}), {0xB4}},
        {join({OR, dec(1)}), {0xF6, 0x01}},
        {join({CP, L}), {0xBD}},
        {join({CP, indexed(IY, PLUS, 0)}), {0xFD, 0xBE, 0x00}},
        {join({CP, dec(10)}), {0xFE, 0x0A}},
        {join({INC, A}), {0x3C}},
        {join({INC, at(HL)}), {0x34}},
        {join({INC, indexed(IX, PLUS, 2)}), {0xDD, 0x34, 0x02}},
        {join({DEC, B}), {0x05}},
        {join({DEC, indexed(IY, MINUS, 1)}), {0xFD, 0x35, 0xFF}},
        /* 16-bit arithmetic */
        {join({ADD, HL, COMMA, BC}), {0x09}},
        {join({ADD, HL, COMMA, SP}), {0x39}},
        {join({ADC, HL, COMMA, DE}), {0xED, 0x5A}},
        {join({SBC, HL, COMMA, BC}), {0xED, 0x42}},
        {join({ADD, IX, COMMA, DE}), {0xDD, 0x19}},
        {join({ADD, IY, COMMA, IY}), {0xFD, 0x29}},
        {join({INC, HL}), {0x23}},
        {join({DEC, SP}), {0x3B}},
        {join({INC, IX}), {0xDD, 0x23}},
        {join({DEC, IY}), {0xFD, 0x2B}},
        /* the stack */
        {join({PUSH, BC}), {0xC5}},
        {join({PUSH, AF}), {0xF5}},
        {join({PUSH, IY}), {0xFD, 0xE5}},
        {join({POP, DE}), {0xD1}},
        {join({POP, IX}), {0xDD, 0xE1}},
        /* general purpose and control */
        {DAA, {0x27}},
        {CPL, {0x2F}},
        {NEG, {0xED, 0x44}},
        {CCF, {0x3F}},
        {SCF, {0x37}},
        {NOP, {0x00}},
        {HALT, {0x76}},
        {DI, {0xF3}},
        {EI, {0xFB}},
        {join({IM, dec(0)}), {0xED, 0x46}},
        {join({IM, dec(1)}), {0xED, 0x56}},
        {join({IM, dec(2)}), {0xED, 0x5E}},
        /* rotates and shifts */
        {RLCA, {0x07}},
        {RLA, {0x17}},
        {RRCA, {0x0F}},
        {RRA, {0x1F}},
        {join({RLC, B}), {0xCB, 0x00}},
        {join({RRC, at(HL)}), {0xCB, 0x0E}},
        {join({RL, C}), {0xCB, 0x11}},
        {join({RR, indexed(IX, PLUS, 3)}), {0xDD, 0xCB, 0x03, 0x1E}},
        {join({SLA, D}), {0xCB, 0x22}},
        {join({SRA, indexed(IY, MINUS, 2)}), {0xFD, 0xCB, 0xFE, 0x2E}},
        {join({SRL, A}), {0xCB, 0x3F}},
        {RLD, {0xED, 0x6F}},
        {RRD, {0xED, 0x67}},
        /* bits */
        {join({BIT, dec(0), COMMA, A}), {0xCB, 0x47}},
        {join({BIT, dec(7), COMMA, at(HL)}), {0xCB, 0x7E}},
        {join({BIT, dec(7), COMMA, IYm3}), {0xFD, 0xCB, 0xFD, 0x7E}},
        {join({SET, dec(0), COMMA, B}), {0xCB, 0xC0}},
        {join({SET, dec(1), COMMA, indexed(IX, PLUS, 4)}), {0xDD, 0xCB, 0x04, 0xCE}},
        {join({RES, dec(3), COMMA, at(HL)}), {0xCB, 0x9E}},
        {join({RES, dec(7), COMMA, H}), {0xCB, 0xBC}},
        /* jumps, conditions, relative jumps to the location counter */
        {join({JP, word}), join({{0xC3}, w(0x1234)})},
        {join({JP, op::NZ, COMMA, word}), join({{0xC2}, w(0x1234)})},
        {join({JP, op::Z, COMMA, hex(0x1234)}), join({{0xCA}, w(0x1234)})},
        {join({JP, op::NC, COMMA, word}), join({{0xD2}, w(0x1234)})},
        {join({JP, op::CY, COMMA, word}), join({{0xDA}, w(0x1234)})},
        {join({JP, op::PO, COMMA, word}), join({{0xE2}, w(0x1234)})},
        {join({JP, op::PE, COMMA, word}), join({{0xEA}, w(0x1234)})},
        {join({JP, op::P, COMMA, word}), join({{0xF2}, w(0x1234)})},
        {join({JP, op::M, COMMA, word}), join({{0xFA}, w(0x1234)})},
        {join({JP, at(HL)}), {0xE9}},
        {join({JP, at(IX)}), {0xDD, 0xE9}},
        {join({JP, at(IY)}), {0xFD, 0xE9}},
        {join({JR, op::HERE}), {0x18, 0xFE}},
        {join({JR, op::HERE, PLUS, dec(5)}), {0x18, 0x03}},
        {join({JR, op::NZ, COMMA, op::HERE}), {0x20, 0xFE}},
        {join({JR, op::Z, COMMA, op::HERE, PLUS, dec(2)}), {0x28, 0x00}},
        {join({JR, op::NC, COMMA, op::HERE}), {0x30, 0xFE}},
        {join({JR, op::CY, COMMA, op::HERE}), {0x38, 0xFE}},
        {join({JR, C, COMMA, op::HERE}), {0x38, 0xFE}},
        {join({DJNZ, op::HERE}), {0x10, 0xFE}},
        /* calls and returns */
        {join({CALL, word}), join({{0xCD}, w(0x1234)})},
        {join({CALL, op::NZ, COMMA, word}), join({{0xC4}, w(0x1234)})},
        {join({CALL, op::Z, COMMA, word}), join({{0xCC}, w(0x1234)})},
        {join({CALL, op::CY, COMMA, word}), join({{0xDC}, w(0x1234)})},
        {join({CALL, op::M, COMMA, word}), join({{0xFC}, w(0x1234)})},
        {RET, {0xC9}},
        {join({RET, op::NZ}), {0xC0}},
        {join({RET, op::Z}), {0xC8}},
        {join({RET, op::NC}), {0xD0}},
        {join({RET, op::CY}), {0xD8}},
        {join({RET, op::PO}), {0xE0}},
        {join({RET, op::PE}), {0xE8}},
        {join({RET, op::P}), {0xF0}},
        {join({RET, op::M}), {0xF8}},
        {RETI, {0xED, 0x4D}},
        {RETN, {0xED, 0x45}},
        {join({RST, dec(0)}), {0xC7}},
        {join({RST, dec(8)}), {0xCF}},
        {join({RST, hex(0x10)}), {0xD7}},
        {join({RST, hex(0x38)}), {0xFF}},
        /* input and output */
        {join({IN, A, COMMA, at(port)}), {0xDB, 0xFE}},
        {join({IN, A, COMMA, at(C)}), {0xED, 0x78}},
        {join({IN, B, COMMA, at(C)}), {0xED, 0x40}},
        {join({OUT, at(port), COMMA, A}), {0xD3, 0xFE}},
        {join({OUT, at(C), COMMA, A}), {0xED, 0x79}},
        {join({OUT, at(C), COMMA, E}), {0xED, 0x59}},
        /* data */
        {join({DB, dec(1), COMMA, hex(2), COMMA, bin(3)}), {0x01, 0x02, 0x03}},
        {join({DB, str("AB"), COMMA, dec(0)}), {0x41, 0x42, 0x00}},
        {join({DW, hex(0x1234), COMMA, word}), {0x34, 0x12, 0x34, 0x12}},
        {join({DS, dec(2)}), {0x00, 0x00}},
        {join({DEFB, dec(7), COMMA, dec(8)}), {0x07, 0x08}},
        {join({DEFW, dec(1)}), {0x01, 0x00}},
        {join({DEFS, dec(1)}), {0x00}},
        {join({DEFM, str("Hi")}), {0x48, 0x69}},
        /* One NOP: the text nop.inc that the script writes, or tokenised/nop.inc for qm2asm. */
        {join({INCLUDE, str("nop.inc")}), {0x00}},
    };
}

/* A line of interop.map: the listing line, the address and the code, in hex. */
std::string map_line(unsigned line, unsigned address, const bytes &code) {
    // Sixteen characters hold a line number of nine digits, a space, four address digits, a space
    // and the terminating null. The buffer is used again for each code byte, after its text has
    // been copied out.
    char field[16];
    std::snprintf(field, sizeof field, "%u %04X ", line, address);
    std::string text = field;
    // Taking the byte as unsigned char keeps FD from being widened to a negative int, which %02X
    // would print as FFFFFFFD. Two digits per byte let the code be split again without separators.
    for (unsigned char b : code) {
        std::snprintf(field, sizeof field, "%02X", b);
        text += field;
    }
    return text + "\n";
}

} // namespace

// Builds the program, its machine code and its map side by side in one pass over the table, and
// writes them only once all are complete. The exit status is 1 for wrong usage or a failed write.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: make_interop <dir>\n", stderr);
        return 1;
    }
    std::string dir = argv[1];
    source_file program;
    // None of these five lines produces code, so the first instruction lies exactly at ORIGIN.
    program.line({comment("One instruction of each kind; the check compares the machine code.")})
        .line({mn::ORG, hex(ORIGIN)})
        .label(WORD, {mn::EQU, hex(0x1234)})
        .label(PORT, {mn::EQU, hex(0xFE)})
        .label(OFFS, {mn::EQU, dec(5)});
    unsigned line = 5;
    // Also serves as the location counter: its size is the offset of the next instruction from
    // ORIGIN.
    bytes code;
    std::string map;
    for (const row &r : instructions()) {
        program.line({r.statement});
        // A copy, because the row is const and the address may still have to be appended.
        bytes instruction = r.code;
        // Taken before this instruction's bytes are added, so it is the address of its first byte,
        // the value $ has in the statement. The first three rows take 1, 1 and 2 bytes, which puts
        // the fourth at 8004.
        unsigned address = ORIGIN + static_cast<unsigned>(code.size());
        // LD HL,$ comes after 83 bytes of code, at 8053, so its single byte 21 grows to 21 53 80.
        if (r.ends_with_address)
            instruction = join({instruction, value16(address)});
        // Has to follow the step above, so that the map shows the finished code; for LD HL,$ the
        // line reads "39 8053 215380".
        map += map_line(++line, address, instruction);
        code = join({code, instruction});
    }
    // END adds no code and gets no map line. The symbol names follow the end of the lines, in the
    // order of the enum.
    program.line({mn::END}).end_of_lines().symbol("WORD").symbol("PORT").symbol("OFFS");
    // The writes stop at the first failure, and files already written stay behind. interop.bin
    // holds the bare code from ORIGIN on, with no header. The last file is the tokenised nop.inc
    // named by the INCLUDE row; its single NOP supplies the 00 expected there, so it must not gain
    // further code.
    bool ok =
        write_file(dir + "/interop.qm", program.file()) && write_file(dir + "/interop.bin", code) &&
        write_file(dir + "/interop.map", text(map)) &&
        write_file(dir + "/tokenised/nop.inc", source_file().line({mn::NOP}).end_of_lines().file());
    return ok ? 0 : 1;
}
