/*
 * Checks the encoder one line at a time, with no labels and no code before the line. code_of turns
 * a line into tokens, finds the kind and value of its operands and passes them to the encoder, or
 * leaves the line to data_code if it lays down data. Both give back hex text or "error: ..." in
 * one string, so a table of pairs can hold good and bad lines alike. On the way the size functions
 * are compared with the bytes produced, and the table row is kept so that one test can prove that
 * each row has a line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "format/image.h"
#include "z80/encode.h"
#include "z80/operands.h"
#include "z80/program.h"
#include "z80_lines.h"

namespace {

/* Where each line stands: its $ and the address that its relative jump counts from. */
constexpr long HERE = 0x8000;

// Goes through error_of to the assembler's own errors, so one list of words serves the tests of a
// single line and those of a whole run.
const char *error_name(encode_error e) {
    return z80_lines::error_name(error_of(e));
}

std::string hex_of(const unsigned char *bytes, std::size_t count) {
    return z80_lines::hex_of(bytes, count);
}

// Knows no name and leaves the value unwritten, so the lines in this file are limited to numbers,
// characters and $.
bool no_symbol(const void *, unsigned, long *) {
    return false;
}

/* The operand's kind and value, where the value is a number or $. */
operand operand_of(token_slice tokens, const source_image &image) {
    token_slice value{};
    operand_kind kind = kind_of(tokens, &value);
    long v = 0;
    // The other kinds, such as a register or a condition, carry no expression: evaluate is skipped
    // and the value stays 0. For (IX-2) the kind tells the register, and what is evaluated is the
    // displacement.
    if (kind == operand_kind::value || kind == operand_kind::at_value ||
        kind == operand_kind::at_ix_d || kind == operand_kind::at_iy_d) {
        // $ is known here and equals HERE, so LD HL,$ gives 21 00 80.
        value_result r = evaluate(value, image, value_source{no_symbol, nullptr, true, HERE});
        EXPECT_EQ(r.error, value_error::none);
        v = r.value;
    }
    return operand{kind, v};
}

struct coded {
    std::string bytes; /* "DD 7E 05", or "error: ..." */
    // Kept even when a value is out of range, since the kinds alone select it; null for data
    // directives.
    const instruction_row *row;
};

coded data_code(const statement_tokens &s, const source_image &image) {
    std::vector<data_item> items;
    for (const token_slice &o : s.operands) {
        // A string standing alone is one item of text, whatever its length; an operand of another
        // form is evaluated to a single number.
        if (o.count == 1 && o[0].kind == token_kind::string) {
            std::size_t n = 0;
            const unsigned char *text = span_at(image, o[0].text, o[0].text_end - 1, &n);
            items.push_back(data_item{true, text, n, 0});
        } else {
            items.push_back(data_item{false, nullptr, 0, operand_of(o, image).value});
        }
    }
    std::vector<unsigned char> out;
    encode_error e = encode_data(s.mnemonic, items.data(), items.size(), out);
    // data_size gives the length without making the bytes, and the two have to agree, or the
    // addresses after such a line would be wrong. They are compared only after a good encoding.
    std::size_t size = 0;
    if (e == encode_error::none &&
        (!data_size(s.mnemonic, items.data(), items.size(), &size) || size != out.size()))
        return coded{"wrong size", nullptr};
    return coded{e != encode_error::none ? std::string("error: ") + error_name(e)
                                         : hex_of(out.data(), out.size()),
                 nullptr};
}

/* The code of one line standing at HERE. */
coded code_of(const std::string &line) {
    // These bytes have to live until the end of the function: the image is taken from them, and
    // the tokens are read through the image.
    fx::bytes file = z80_lines::program().line(line).file();
    source_image image{};
    image_of(file.data(), file.size(), &image);
    statement_tokens s;
    read_statement(image, 0, s);
    // Data directives branch off first, because they may have more operands than the two that fit
    // below.
    if (is_data_statement(s.mnemonic))
        return data_code(s, image);
    // EXPECT does not stop the function, so the loop below has its own limit of two and cannot
    // write past o.
    EXPECT_LE(s.operands.size(), 2u) << line;
    // A missing operand is passed as the kind none, so RET and RET Z go through the same call.
    operand o[2] = {{operand_kind::none, 0}, {operand_kind::none, 0}};
    for (std::size_t k = 0; k < s.operands.size() && k < 2; ++k)
        o[k] = operand_of(s.operands[k], image);
    // HERE is the address of the instruction itself, while the distance of a relative jump counts
    // from two bytes later, so JR $ gives -2, or FE.
    encoding e = encode_instruction(s.mnemonic, o[0], o[1], HERE);
    const instruction_row *row = find_row(s.mnemonic, o[0].kind, o[1].kind);
    if (e.error != encode_error::none)
        return coded{std::string("error: ") + error_name(e.error), row};
    // instruction_size sees the mnemonic and the kinds but no values, which lets a line be sized
    // before its labels are known. It has to match the length that was really encoded.
    if (e.size != instruction_size(s.mnemonic, o[0].kind, o[1].kind))
        return coded{"wrong size", row};
    return coded{hex_of(e.bytes, e.size), row};
}

struct line_case {
    const char *line;
    // Compared as a whole string, so a line that must fail is given with the exact words of
    // error_name after "error: ".
    const char *code;
};

void expect_codes(const std::vector<line_case> &cases) {
    for (const line_case &c : cases)
        EXPECT_EQ(code_of(c.line).bytes, c.code) << c.line;
}

/* Each line and its code, as the Z80 CPU User Manual gives it. */
const std::vector<line_case> &instruction_cases() {
    // Built once and read by two tests, one for the bytes and one for the coverage of the table.
    // Words are stored low byte first, so $1234 is 34 12. A displacement follows the opcode, as in
    // DD 7E 05, and an immediate byte follows the displacement, as in DD 36 03 42; but after a DD
    // CB or FD CB prefix the displacement comes before the opcode, as in DD CB 05 06.
    static const std::vector<line_case> cases = {
        /* 8-bit loads */
        {"LD B,C", "41"},
        {"LD A,A", "7F"},
        {"LD H,L", "65"},
        {"LD E,A", "5F"},
        {"LD D,$12", "16 12"},
        {"LD A,255", "3E FF"},
        {"LD L,(HL)", "6E"},
        {"LD A,(IX+5)", "DD 7E 05"},
        {"LD H,(IX-2)", "DD 66 FE"},
        {"LD C,(IY+0)", "FD 4E 00"},
        {"LD B,(IY)", "FD 46 00"},
        {"LD (HL),E", "73"},
        {"LD (IX+1),A", "DD 77 01"},
        {"LD (IY-1),L", "FD 75 FF"},
        {"LD (HL),%10101010", "36 AA"},
        {"LD (IX+3),$42", "DD 36 03 42"},
        {"LD (IY+4),7", "FD 36 04 07"},
        {"LD A,(BC)", "0A"},
        {"LD A,(DE)", "1A"},
        {"LD A,($1234)", "3A 34 12"},
        {"LD (BC),A", "02"},
        {"LD (DE),A", "12"},
        {"LD ($1234),A", "32 34 12"},
        {"LD A,I", "ED 57"},
        {"LD A,R", "ED 5F"},
        {"LD I,A", "ED 47"},
        {"LD R,A", "ED 4F"},
        /* 16-bit loads */
        {"LD BC,$1234", "01 34 12"},
        {"LD DE,1", "11 01 00"},
        {"LD HL,$", "21 00 80"},
        {"LD SP,$FFFF", "31 FF FF"},
        {"LD IX,$1234", "DD 21 34 12"},
        {"LD IY,$1234", "FD 21 34 12"},
        {"LD HL,($1234)", "2A 34 12"},
        {"LD BC,($1234)", "ED 4B 34 12"},
        {"LD SP,($1234)", "ED 7B 34 12"},
        {"LD IX,($1234)", "DD 2A 34 12"},
        {"LD IY,($1234)", "FD 2A 34 12"},
        {"LD ($1234),HL", "22 34 12"},
        {"LD ($1234),DE", "ED 53 34 12"},
        {"LD ($1234),IX", "DD 22 34 12"},
        {"LD ($1234),IY", "FD 22 34 12"},
        {"LD SP,HL", "F9"},
        {"LD SP,IX", "DD F9"},
        {"LD SP,IY", "FD F9"},
        {"PUSH AF", "F5"},
        {"PUSH BC", "C5"},
        {"PUSH IX", "DD E5"},
        {"PUSH IY", "FD E5"},
        {"POP HL", "E1"},
        {"POP IX", "DD E1"},
        {"POP IY", "FD E1"},
        /* exchanges, block transfers and searches */
        {"EX DE,HL", "EB"},
        {"EX AF,AF'", "08"},
        {"EXX", "D9"},
        {"EX (SP),HL", "E3"},
        {"EX (SP),IX", "DD E3"},
        {"EX (SP),IY", "FD E3"},
        {"LDI", "ED A0"},
        {"LDIR", "ED B0"},
        {"LDD", "ED A8"},
        {"LDDR", "ED B8"},
        {"CPI", "ED A1"},
        {"CPIR", "ED B1"},
        {"CPD", "ED A9"},
        {"CPDR", "ED B9"},
        /* 8-bit arithmetic and logic, the accumulator written or left out */
        {"ADD A,B", "80"},
        {"ADD B", "80"},
        {"ADD A,$42", "C6 42"},
        {"ADD A,(HL)", "86"},
        {"ADD A,(IX+5)", "DD 86 05"},
        {"ADD A,(IY-128)", "FD 86 80"},
        {"ADC A,C", "89"},
        {"ADC A,1", "CE 01"},
        {"ADC A,(HL)", "8E"},
        {"ADC A,(IX+1)", "DD 8E 01"},
        {"ADC A,(IY+1)", "FD 8E 01"},
        {"SUB D", "92"},
        {"SUB A,D", "92"},
        {"SUB 1", "D6 01"},
        {"SUB (HL)", "96"},
        {"SUB (IX+1)", "DD 96 01"},
        {"SUB (IY+1)", "FD 96 01"},
        {"SBC A,E", "9B"},
        {"SBC A,1", "DE 01"},
        {"SBC A,(HL)", "9E"},
        {"SBC A,(IX+1)", "DD 9E 01"},
        {"SBC A,(IY+1)", "FD 9E 01"},
        {"AND A", "A7"},
        {"AND $0F", "E6 0F"},
        {"AND (HL)", "A6"},
        {"AND (IX+1)", "DD A6 01"},
        {"AND (IY+1)", "FD A6 01"},
        {"XOR A", "AF"},
        {"XOR 1", "EE 01"},
        {"XOR (HL)", "AE"},
        {"XOR (IX+1)", "DD AE 01"},
        {"XOR (IY+1)", "FD AE 01"},
        {"OR H", "B4"},
        {"OR 1", "F6 01"},
        {"OR (HL)", "B6"},
        {"OR (IX+1)", "DD B6 01"},
        {"OR (IY+1)", "FD B6 01"},
        {"CP L", "BD"},
        {"CP A,L", "BD"},
        {"CP 1", "FE 01"},
        {"CP (HL)", "BE"},
        {"CP (IX+1)", "DD BE 01"},
        {"CP (IY+1)", "FD BE 01"},
        {"INC A", "3C"},
        {"INC (HL)", "34"},
        {"INC (IX+1)", "DD 34 01"},
        {"INC (IY+1)", "FD 34 01"},
        {"DEC B", "05"},
        {"DEC (HL)", "35"},
        {"DEC (IX+1)", "DD 35 01"},
        {"DEC (IY+1)", "FD 35 01"},
        /* general purpose and CPU control */
        {"DAA", "27"},
        {"CPL", "2F"},
        {"NEG", "ED 44"},
        {"CCF", "3F"},
        {"SCF", "37"},
        {"NOP", "00"},
        {"HALT", "76"},
        {"DI", "F3"},
        {"EI", "FB"},
        {"IM 0", "ED 46"},
        {"IM 1", "ED 56"},
        {"IM 2", "ED 5E"},
        /* 16-bit arithmetic */
        {"ADD HL,BC", "09"},
        {"ADD HL,HL", "29"},
        {"ADD HL,SP", "39"},
        {"ADC HL,DE", "ED 5A"},
        {"SBC HL,SP", "ED 72"},
        {"ADD IX,BC", "DD 09"},
        {"ADD IX,IX", "DD 29"},
        {"ADD IY,SP", "FD 39"},
        {"ADD IY,IY", "FD 29"},
        {"INC BC", "03"},
        {"INC SP", "33"},
        {"INC IX", "DD 23"},
        {"INC IY", "FD 23"},
        {"DEC DE", "1B"},
        {"DEC IX", "DD 2B"},
        {"DEC IY", "FD 2B"},
        /* rotates and shifts, the undocumented one included */
        {"RLCA", "07"},
        {"RLA", "17"},
        {"RRCA", "0F"},
        {"RRA", "1F"},
        {"RLC B", "CB 00"},
        {"RLC (HL)", "CB 06"},
        {"RLC (IX+5)", "DD CB 05 06"},
        {"RLC (IY-1)", "FD CB FF 06"},
        {"RRC A", "CB 0F"},
        {"RRC (HL)", "CB 0E"},
        {"RRC (IX+1)", "DD CB 01 0E"},
        {"RRC (IY+1)", "FD CB 01 0E"},
        {"RL C", "CB 11"},
        {"RL (HL)", "CB 16"},
        {"RL (IX+1)", "DD CB 01 16"},
        {"RL (IY+1)", "FD CB 01 16"},
        {"RR D", "CB 1A"},
        {"RR (HL)", "CB 1E"},
        {"RR (IX+1)", "DD CB 01 1E"},
        {"RR (IY+1)", "FD CB 01 1E"},
        {"SLA E", "CB 23"},
        {"SLA (HL)", "CB 26"},
        {"SLA (IX+1)", "DD CB 01 26"},
        {"SLA (IY+1)", "FD CB 01 26"},
        {"SRA H", "CB 2C"},
        {"SRA (HL)", "CB 2E"},
        {"SRA (IX+1)", "DD CB 01 2E"},
        {"SRA (IY+1)", "FD CB 01 2E"},
        {"??? B", "CB 30"},
        {"??? (HL)", "CB 36"},
        {"??? (IX+5)", "DD CB 05 36"},
        {"??? (IY+5)", "FD CB 05 36"},
        {"SRL L", "CB 3D"},
        {"SRL (HL)", "CB 3E"},
        {"SRL (IX+1)", "DD CB 01 3E"},
        {"SRL (IY+1)", "FD CB 01 3E"},
        {"RLD", "ED 6F"},
        {"RRD", "ED 67"},
        /* bit set, reset and test */
        {"BIT 0,B", "CB 40"},
        {"BIT 7,A", "CB 7F"},
        {"BIT 3,(HL)", "CB 5E"},
        {"BIT 0,(IX+5)", "DD CB 05 46"},
        {"BIT 7,(IY+5)", "FD CB 05 7E"},
        {"SET 1,C", "CB C9"},
        {"SET 2,(HL)", "CB D6"},
        {"SET 3,(IX+5)", "DD CB 05 DE"},
        {"SET 3,(IY+5)", "FD CB 05 DE"},
        {"RES 4,D", "CB A2"},
        {"RES 5,(HL)", "CB AE"},
        {"RES 6,(IX+5)", "DD CB 05 B6"},
        {"RES 6,(IY+5)", "FD CB 05 B6"},
        /* jumps, from $8000 */
        {"JP $1234", "C3 34 12"},
        {"JP NZ,$1234", "C2 34 12"},
        {"JP Z,$1234", "CA 34 12"},
        {"JP NC,$1234", "D2 34 12"},
        {"JP C,$1234", "DA 34 12"},
        {"JP PO,$1234", "E2 34 12"},
        {"JP PE,$1234", "EA 34 12"},
        {"JP P,$1234", "F2 34 12"},
        {"JP M,$1234", "FA 34 12"},
        {"JR $", "18 FE"},
        {"JR NZ,$+2", "20 00"},
        {"JR Z,$+2", "28 00"},
        {"JR NC,$+2", "30 00"},
        {"JR C,$+2", "38 00"},
        {"JP (HL)", "E9"},
        {"JP (IX)", "DD E9"},
        {"JP (IY)", "FD E9"},
        {"DJNZ $-2", "10 FC"},
        /* calls and returns */
        {"CALL $1234", "CD 34 12"},
        {"CALL NZ,$1234", "C4 34 12"},
        {"CALL C,$1234", "DC 34 12"},
        {"CALL M,$1234", "FC 34 12"},
        {"RET", "C9"},
        {"RET Z", "C8"},
        {"RET C", "D8"},
        {"RET PE", "E8"},
        {"RETI", "ED 4D"},
        {"RETN", "ED 45"},
        {"RST 0", "C7"},
        {"RST 8", "CF"},
        {"RST $10", "D7"},
        {"RST $18", "DF"},
        {"RST $20", "E7"},
        {"RST $28", "EF"},
        {"RST $30", "F7"},
        {"RST $38", "FF"},
        /* input and output, with the undocumented IN (C) and OUT (C),0 */
        {"IN A,($FE)", "DB FE"},
        {"IN B,(C)", "ED 40"},
        {"IN A,(C)", "ED 78"},
        {"IN (C)", "ED 70"},
        {"INI", "ED A2"},
        {"INIR", "ED B2"},
        {"IND", "ED AA"},
        {"INDR", "ED BA"},
        {"OUT ($FE),A", "D3 FE"},
        {"OUT (C),E", "ED 59"},
        {"OUT (C),0", "ED 71"},
        {"OUTI", "ED A3"},
        {"OTIR", "ED B3"},
        {"OUTD", "ED AB"},
        {"OTDR", "ED BB"},
    };
    return cases;
}

TEST(Z80Encoder, EachLineHasTheManualsCode) {
    expect_codes(instruction_cases());
}

TEST(Z80Encoder, EveryRowHasALine) {
    // Rows are told apart by their address, so find_row has to return pointers into
    // instruction_table itself and not to copies. Lines that share a row count once.
    std::set<const instruction_row *> used;
    for (const line_case &c : instruction_cases())
        used.insert(code_of(c.line).row);
    // A row added to the table without a line in instruction_cases() fails here, and the message
    // gives its index and opcode.
    for (std::size_t k = 0; k < INSTRUCTION_COUNT; ++k)
        EXPECT_EQ(used.count(&instruction_table[k]), 1u)
            << "no line for row " << k << ", opcode " << std::hex << instruction_table[k].opcode;
}

TEST(Z80Encoder, DataDirectivesLayDownTheirItems) {
    // -1 is FF in a byte and FF FF in a word. Text of one character also serves as a number, so DW
    // "A" gives 41 00 and DS 2,"A" gives 41 41, while "AB" is an error in both. DS 0 is allowed
    // and lays down nothing.
    const std::vector<line_case> cases = {
        {"DB 1,\"AB\",-1", "01 41 42 FF"},
        {"DEFB $80,%1,\"\"", "80 01"},
        {"DM \"Hi\",13", "48 69 0D"},
        {"DEFM \"Z\"", "5A"},
        {"DW $1234,\"A\",-1", "34 12 41 00 FF FF"},
        {"DEFW $", "00 80"},
        {"DS 3", "00 00 00"},
        {"DEFS 2,$AA", "AA AA"},
        {"DS 0", ""},
        {"DB 256", "error: byte range"},
        {"DB -129", "error: byte range"},
        {"DS 2,256", "error: byte range"},
        {"DS 2,-128", "80 80"},
        {"DS 2,\"A\"", "41 41"},
        {"DS 2,\"AB\"", "error: string as value"},
        {"DW \"AB\"", "error: string as value"},
        {"DS 1,2,3", "error: no such instruction"},
    };
    expect_codes(cases);
}

/* Each bound at both of its edges: the last value in and the first one out. */
TEST(Z80Encoder, ValuesAreCheckedAtBothEdges) {
    // A byte may be read with a sign or without, so -128 to 255 fits. $FF80 fits too, since as a
    // signed 16-bit number it is -128, while $FF7F is -129. A displacement is signed only and ends
    // at 127. JR counts from $8002, so $+129 is 127, or 7F, and $-126 is -128, or 80. RST takes
    // the multiples of 8 up to $38.
    const std::vector<line_case> cases = {
        {"LD A,255", "3E FF"},
        {"LD A,256", "error: byte range"},
        {"LD A,-128", "3E 80"},
        {"LD A,-129", "error: byte range"},
        {"CP $FF80", "FE 80"},
        {"CP $FF7F", "error: byte range"},
        {"LD (IX+3),256", "error: byte range"},
        {"LD A,(IX+127)", "DD 7E 7F"},
        {"LD A,(IX+128)", "error: displacement range"},
        {"LD A,(IY-128)", "FD 7E 80"},
        {"LD A,(IY-129)", "error: displacement range"},
        {"SET 0,(IX+128)", "error: displacement range"},
        {"IN A,(255)", "DB FF"},
        {"IN A,(256)", "error: byte range"},
        {"OUT ($100),A", "error: byte range"},
        {"JR $+129", "18 7F"},
        {"JR $+130", "error: jump range"},
        {"JR $-126", "18 80"},
        {"JR $-127", "error: jump range"},
        {"DJNZ $+129", "10 7F"},
        {"DJNZ $-127", "error: jump range"},
        {"JR NC,$+130", "error: jump range"},
        {"IM 3", "error: mode"},
        {"IM -1", "error: mode"},
        {"RST 1", "error: restart"},
        {"RST $39", "error: restart"},
        {"RST $40", "error: restart"},
        {"BIT 8,A", "error: bit"},
        {"RES 8,(HL)", "error: bit"},
        {"OUT (C),1", "error: not zero"},
    };
    expect_codes(cases);
}

/* 16 bits, read with a sign or without: past what an expression of the format can make. */
TEST(Z80Encoder, WordsTakeSixteenBits) {
    const struct {
        long value;
        const char *code;
    } cases[] = {{65535, "21 FF FF"}, {65536, ""}, {-32768, "21 00 80"}, {-32769, ""}};
    for (const auto &c : cases) {
        // 0x80 is LD, called directly with ready operands, so no text is parsed and the value can
        // go past 16 bits.
        encoding e = encode_instruction(0x80, operand{operand_kind::pair_hl, 0},
                                        operand{operand_kind::value, c.value}, 0);
        // An empty code stands for failure: the encoder must then leave a size of 0 and report
        // word_range. -32768 is $8000 in 16 bits, hence 00 80.
        EXPECT_EQ(hex_of(e.bytes, e.size), c.code) << c.value;
        EXPECT_EQ(e.error, *c.code ? encode_error::none : encode_error::word_range) << c.value;
    }
}

TEST(Z80Encoder, LinesThatNoRowTakes) {
    // The words are legal elsewhere, but not together. LD (HL),(HL) would fall on 76, which is
    // HALT; a DD prefix turns HL into IX, which leaves no code for ADD IX,HL; JR knows only the
    // conditions NZ, Z, NC and C; and JP (IX) takes no displacement.
    const char *lines[] = {"LD (HL),(HL)", "LD A,(SP)", "JR PO,$",   "EX HL,DE",
                           "LD IX,(IY+1)", "PUSH SP",   "POP AF,BC", "IM",
                           "JP (IX+1)",    "ADD IX,HL", "LD I,B",    "IN B,($FE)",
                           "OUT (C),(HL)", "INC (BC)"};
    for (const char *line : lines)
        EXPECT_EQ(code_of(line).bytes, "error: no such instruction") << line;
}

TEST(Z80Encoder, ConditionCAndRegisterCAreOneText) {
    /* JP C,nn with the register's token, and LD A,C with the condition's. */
    operand c_register{operand_kind::reg_c, 0}, c_condition{operand_kind::cond_c, 0};
    // The letter C alone does not tell which is meant, so the mnemonic has to decide and a row for
    // one kind must take the other. JP with reg_c gives DA, the code of JP C, and LD A with cond_c
    // gives 79, the code of LD A,C.
    operand word{operand_kind::value, 0x1234};
    encoding jump = encode_instruction(0x85, c_register, word, 0);
    EXPECT_EQ(hex_of(jump.bytes, jump.size), "DA 34 12");
    encoding load = encode_instruction(0x80, operand{operand_kind::reg_a, 0}, c_condition, 0);
    EXPECT_EQ(hex_of(load.bytes, load.size), "79");
}

} // namespace
