/*
 * Builds a table of Z80 instruction and directive shapes once, and makes machine code and
 * disassembler text from its rows. The functions from no_operands to data each append rows holding
 * the token parts, the kinds of the fields and the fixed opcode bytes; make_table runs them and
 * shapes() keeps the result. encode then lays down the row's code, the bytes of each field in
 * order and last code_after, while size_of counts those same parts without values. A change to
 * what a field emits therefore has to be made in both encode and field_size. sample and shown are
 * a pair too: the text that shown returns is that of the values sample gives.
 */
#include "z80_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

using namespace fx;

namespace z80 {

namespace {

/* An operand word: its text, its tokens and the number it adds to the opcode. */
struct word {
    const char *text;
    bytes tokens;
    unsigned code;
};

/* The 8-bit registers in the order of their code, (HL) as 6. */
const std::vector<word> &registers() {
    static const std::vector<word> all = {
        {"B", op::B, 0},
        {"C", op::C, 1},
        {"D", op::D, 2},
        {"E", op::E, 3},
        {"H", op::H, 4},
        {"L", op::L, 5},
        {"(HL)", join({LPAREN, op::HL, RPAREN}), 6},
        {"A", op::A, 7},
    };
    return all;
}

// The code goes into bits 3 to 5 of an opcode, so the users multiply it by 8. Condition C has a
// token of its own, op::CY, though it is written like register C.
const std::vector<word> &conditions() {
    static const std::vector<word> all = {
        {"NZ", op::NZ, 0}, {"Z", op::Z, 1},   {"NC", op::NC, 2}, {"C", op::CY, 3},
        {"PO", op::PO, 4}, {"PE", op::PE, 5}, {"P", op::P, 6},   {"M", op::M, 7},
    };
    return all;
}

// Here the code is no addend but the prefix byte, which goes in front of the opcode that HL or
// (HL) would have.
const std::vector<word> &indexes() {
    static const std::vector<word> all = {{"IX", op::IX, 0xDD}, {"IY", op::IY, 0xFD}};
    return all;
}

/* A pair by its code in LD rr,nn, INC, DEC and ADD: BC, DE, HL (or the index) and SP. */
std::vector<word> pairs(const word *index) {
    // An index takes the place of HL at code 2 instead of joining it, since the prefix turns the
    // HL of an opcode into the index. With &x for IX the list is BC, DE, IX, SP.
    return {{"BC", op::BC, 0},
            {"DE", op::DE, 1},
            index ? word{index->text, index->tokens, 2} : word{"HL", op::HL, 2},
            {"SP", op::SP, 3}};
}

// Keeps the low 8 bits, so a negative number cast to unsigned gives its two's complement byte: -3
// becomes 0xFD.
unsigned char u8(unsigned v) {
    return static_cast<unsigned char>(v & 0xFF);
}

struct table {
    std::vector<shape> rows;

    // There is always one part more than there are fields, so a shape that ends in a field needs
    // an empty last part. The name must hold one lower-case "e" for each field, in the same order,
    // because shown takes the fields by counting them.
    void add(const std::string &name, std::vector<bytes> parts, std::vector<field> fields,
             bytes code, bytes code_after = {}) {
        rows.push_back({name, std::move(parts), std::move(fields), std::move(code),
                        std::move(code_after), false});
    }
    void plain(const std::string &name, const bytes &tokens, bytes code) {
        add(name, {tokens}, {}, std::move(code));
    }
};

const bytes COMMA_LPAREN = join({COMMA, LPAREN});

struct named_mnemonic {
    const char *name;
    bytes mnemonic;
};

// Shapes with no fields: encode returns their code as it stands, one byte, or two where it starts
// with 0xED.
void no_operands(table &t) {
    const struct {
        const char *name;
        bytes mnemonic;
        bytes code;
    } rows[] = {
        {"NOP", mn::NOP, {0x00}},         {"HALT", mn::HALT, {0x76}},
        {"DI", mn::DI, {0xF3}},           {"EI", mn::EI, {0xFB}},
        {"EXX", mn::EXX, {0xD9}},         {"RLCA", mn::RLCA, {0x07}},
        {"RRCA", mn::RRCA, {0x0F}},       {"RLA", mn::RLA, {0x17}},
        {"RRA", mn::RRA, {0x1F}},         {"DAA", mn::DAA, {0x27}},
        {"CPL", mn::CPL, {0x2F}},         {"SCF", mn::SCF, {0x37}},
        {"CCF", mn::CCF, {0x3F}},         {"RET", mn::RET, {0xC9}},
        {"NEG", mn::NEG, {0xED, 0x44}},   {"RETN", mn::RETN, {0xED, 0x45}},
        {"RETI", mn::RETI, {0xED, 0x4D}}, {"RRD", mn::RRD, {0xED, 0x67}},
        {"RLD", mn::RLD, {0xED, 0x6F}},   {"LDI", mn::LDI, {0xED, 0xA0}},
        {"CPI", mn::CPI, {0xED, 0xA1}},   {"INI", mn::INI, {0xED, 0xA2}},
        {"OUTI", mn::OUTI, {0xED, 0xA3}}, {"LDD", mn::LDD, {0xED, 0xA8}},
        {"CPD", mn::CPD, {0xED, 0xA9}},   {"IND", mn::IND, {0xED, 0xAA}},
        {"OUTD", mn::OUTD, {0xED, 0xAB}}, {"LDIR", mn::LDIR, {0xED, 0xB0}},
        {"CPIR", mn::CPIR, {0xED, 0xB1}}, {"INIR", mn::INIR, {0xED, 0xB2}},
        {"OTIR", mn::OTIR, {0xED, 0xB3}}, {"LDDR", mn::LDDR, {0xED, 0xB8}},
        {"CPDR", mn::CPDR, {0xED, 0xB9}}, {"INDR", mn::INDR, {0xED, 0xBA}},
        {"OTDR", mn::OTDR, {0xED, 0xBB}},
    };
    for (const auto &r : rows)
        t.plain(r.name, r.mnemonic, r.code);
}

void jumps(table &t) {
    for (const word &c : conditions()) {
        std::string cc = c.text;
        // The condition's code times 8 picks the opcode: RET NC is 0xC0 + 16 = 0xD0.
        t.plain("RET " + cc, join({mn::RET, c.tokens}), {u8(0xC0 + 8 * c.code)});
        t.add("JP " + cc + ",e", {join({mn::JP, c.tokens, COMMA}), {}}, {field::word},
              {u8(0xC2 + 8 * c.code)});
        t.add("CALL " + cc + ",e", {join({mn::CALL, c.tokens, COMMA}), {}}, {field::word},
              {u8(0xC4 + 8 * c.code)});
        // JR knows only NZ, Z, NC and C. Code 3 gives 0x38, while code 4 would give 0x40, which is
        // LD B,B.
        if (c.code < 4)
            t.add("JR " + cc + ",e", {join({mn::JR, c.tokens, COMMA}), {}}, {field::relative},
                  {u8(0x20 + 8 * c.code)});
    }
    t.add("JP e", {mn::JP, {}}, {field::word}, {0xC3});
    t.add("CALL e", {mn::CALL, {}}, {field::word}, {0xCD});
    t.add("JR e", {mn::JR, {}}, {field::relative}, {0x18});
    t.add("DJNZ e", {mn::DJNZ, {}}, {field::relative}, {0x10});
    // The code is empty because the restart field makes the whole opcode from its value. The mode
    // field of IM does the same with two bytes.
    t.add("RST e", {mn::RST, {}}, {field::restart}, {});
    t.add("IM e", {mn::IM, {}}, {field::mode}, {});
    t.plain("JP (HL)", join({mn::JP, LPAREN, op::HL, RPAREN}), {0xE9});
    for (const word &x : indexes()) {
        std::string ix = x.text;
        // The prefix and the opcode of JP (HL), with no displacement byte in spite of the
        // brackets; hence a plain row and no displacement field.
        t.plain("JP (" + ix + ")", join({mn::JP, LPAREN, x.tokens, RPAREN}), {u8(x.code), 0xE9});
        t.plain("PUSH " + ix, join({mn::PUSH, x.tokens}), {u8(x.code), 0xE5});
        t.plain("POP " + ix, join({mn::POP, x.tokens}), {u8(x.code), 0xE1});
        t.plain("EX (SP)," + ix, join({mn::EX, LPAREN, op::SP, RPAREN, COMMA, x.tokens}),
                {u8(x.code), 0xE3});
    }
    // Not the list from pairs(): for PUSH and POP code 3 means AF, where the other instructions
    // have SP. PUSH AF is 0xC5 + 48 = 0xF5.
    const word stack_pairs[] = {
        {"BC", op::BC, 0}, {"DE", op::DE, 1}, {"HL", op::HL, 2}, {"AF", op::AF, 3}};
    for (const word &p : stack_pairs) {
        t.plain(std::string("PUSH ") + p.text, join({mn::PUSH, p.tokens}),
                {u8(0xC5 + 16 * p.code)});
        t.plain(std::string("POP ") + p.text, join({mn::POP, p.tokens}), {u8(0xC1 + 16 * p.code)});
    }
    t.plain("EX DE,HL", join({mn::EX, op::DE, COMMA, op::HL}), {0xEB});
    t.plain("EX AF,AF'", join({mn::EX, op::AF, COMMA, op::AF, {0x27}}), {0x08});
    t.plain("EX (SP),HL", join({mn::EX, LPAREN, op::SP, RPAREN, COMMA, op::HL}), {0xE3});
}

/* ADD A, ADC A, SUB, SBC A, AND, XOR, OR and CP of a register, a byte and an indexed byte. */
void arithmetic(table &t) {
    // The order is part of the encoding, as the position n becomes bits 3 to 5 of the opcode. CP
    // (HL), for one, is 0x80 + 56 + 6 = 0xBE, and CP of a byte is 0xC6 + 56 = 0xFE.
    const named_mnemonic ops[] = {
        {"ADD", mn::ADD}, {"ADC", mn::ADC}, {"SUB", mn::SUB}, {"SBC", mn::SBC},
        {"AND", mn::AND}, {"XOR", mn::XOR}, {"OR", mn::OR},   {"CP", mn::CP},
    };
    for (unsigned n = 0; n < 8; ++n) {
        /* ADD, ADC and SBC name A, as the other five need not. */
        bool names_a = n == 0 || n == 1 || n == 3;
        std::string head = std::string(ops[n].name) + (names_a ? " A," : " ");
        bytes tokens = names_a ? join({ops[n].mnemonic, op::A, COMMA}) : ops[n].mnemonic;
        for (const word &r : registers())
            t.plain(head + r.text, join({tokens, r.tokens}), {u8(0x80 + 8 * n + r.code)});
        t.add(head + "e", {tokens, {}}, {field::byte}, {u8(0xC6 + 8 * n)});
        // 0x86 is 0x80 with the register code 6 of (HL) already in it; the prefix makes that
        // (IX+e) or (IY+e), and the displacement follows the opcode.
        for (const word &x : indexes())
            t.add(head + "(" + x.text + "+e)", {join({tokens, LPAREN, x.tokens}), RPAREN},
                  {field::displacement}, {u8(x.code), u8(0x86 + 8 * n)});
    }
}

void increments(table &t) {
    // The register sits in bits 3 to 5 here, not in the low three: INC A is 0x04 + 56 = 0x3C, and
    // (HL) with code 6 gives 0x34.
    for (const word &r : registers()) {
        t.plain(std::string("INC ") + r.text, join({mn::INC, r.tokens}), {u8(0x04 + 8 * r.code)});
        t.plain(std::string("DEC ") + r.text, join({mn::DEC, r.tokens}), {u8(0x05 + 8 * r.code)});
    }
    // Pairs step by 16, as their code sits in bits 4 and 5: ADD HL,SP is 0x09 + 48 = 0x39. ADC and
    // SBC of pairs need 0xED in front.
    for (const word &p : pairs(nullptr)) {
        t.plain(std::string("INC ") + p.text, join({mn::INC, p.tokens}), {u8(0x03 + 16 * p.code)});
        t.plain(std::string("DEC ") + p.text, join({mn::DEC, p.tokens}), {u8(0x0B + 16 * p.code)});
        t.plain(std::string("ADD HL,") + p.text, join({mn::ADD, op::HL, COMMA, p.tokens}),
                {u8(0x09 + 16 * p.code)});
        t.plain(std::string("ADC HL,") + p.text, join({mn::ADC, op::HL, COMMA, p.tokens}),
                {0xED, u8(0x4A + 16 * p.code)});
        t.plain(std::string("SBC HL,") + p.text, join({mn::SBC, op::HL, COMMA, p.tokens}),
                {0xED, u8(0x42 + 16 * p.code)});
    }
    for (const word &x : indexes()) {
        std::string ix = x.text;
        t.plain("INC " + ix, join({mn::INC, x.tokens}), {u8(x.code), 0x23});
        t.plain("DEC " + ix, join({mn::DEC, x.tokens}), {u8(x.code), 0x2B});
        t.add("INC (" + ix + "+e)", {join({mn::INC, LPAREN, x.tokens}), RPAREN},
              {field::displacement}, {u8(x.code), 0x34});
        t.add("DEC (" + ix + "+e)", {join({mn::DEC, LPAREN, x.tokens}), RPAREN},
              {field::displacement}, {u8(x.code), 0x35});
        // The second operand may be the index itself but not HL: ADD IX,IX is DD 29, and no row is
        // made for ADD IX,HL.
        for (const word &p : pairs(&x))
            t.plain("ADD " + ix + "," + p.text, join({mn::ADD, x.tokens, COMMA, p.tokens}),
                    {u8(x.code), u8(0x09 + 16 * p.code)});
    }
}

/* The shifts, ??? being the undocumented one that objdump calls SLI, and BIT, RES and SET. */
void shifts(table &t) {
    // As in arithmetic, the position is the operation's number in bits 3 to 5, so the undocumented
    // shift has to keep its place between SRA and SRL. SRL A is CB 3F.
    const named_mnemonic ops[] = {{"RLC", mn::RLC},       {"RRC", mn::RRC}, {"RL", mn::RL},
                                  {"RR", mn::RR},         {"SLA", mn::SLA}, {"SRA", mn::SRA},
                                  {"???", mn::UNDEFINED}, {"SRL", mn::SRL}};
    for (unsigned n = 0; n < 8; ++n) {
        std::string head = std::string(ops[n].name) + " ";
        for (const word &r : registers())
            t.plain(head + r.text, join({ops[n].mnemonic, r.tokens}), {0xCB, u8(8 * n + r.code)});
        // The displacement comes before the last opcode byte, not after it, which is why that byte
        // goes into code_after: RLC (IX+5) is DD CB 05 06.
        for (const word &x : indexes())
            t.add(head + "(" + x.text + "+e)", {join({ops[n].mnemonic, LPAREN, x.tokens}), RPAREN},
                  {field::displacement}, {u8(x.code), 0xCB}, {u8(8 * n + 6)});
    }
    const struct {
        const char *name;
        bytes mnemonic;
        unsigned code;
    } bits[] = {{"BIT", mn::BIT, 0x40}, {"RES", mn::RES, 0x80}, {"SET", mn::SET, 0xC0}};
    // The rows hold the opcode for bit 0. encode adds 8 times the bit number to the last byte, so
    // BIT 3,A starts as CB 47 and ends as CB 5F.
    for (const auto &b : bits) {
        std::string head = std::string(b.name) + " e,";
        for (const word &r : registers())
            t.add(head + r.text, {b.mnemonic, join({COMMA, r.tokens})}, {field::bit},
                  {0xCB, u8(b.code + r.code)});
        // Two fields but one byte between them: the bit number emits nothing and only changes the
        // opcode behind the displacement. SET 7,(IY+5) is FD CB 05 FE, from 0xC6 + 56.
        for (const word &x : indexes())
            t.add(head + "(" + x.text + "+e)",
                  {b.mnemonic, join({COMMA, LPAREN, x.tokens}), RPAREN},
                  {field::bit, field::displacement}, {u8(x.code), 0xCB}, {u8(b.code + 6)});
    }
}

void loads_of_registers(table &t) {
    for (const word &to : registers()) {
        // LD (HL),(HL) is left out because its place in the pattern, 0x40 + 48 + 6 = 0x76, is
        // HALT.
        for (const word &from : registers())
            if (to.code != 6 || from.code != 6)
                t.plain(std::string("LD ") + to.text + "," + from.text,
                        join({mn::LD, to.tokens, COMMA, from.tokens}),
                        {u8(0x40 + 8 * to.code + from.code)});
        t.add(std::string("LD ") + to.text + ",e", {join({mn::LD, to.tokens, COMMA}), {}},
              {field::byte}, {u8(0x06 + 8 * to.code)});
        // (HL) does take an immediate byte, so this test must come after that row; what follows is
        // for real registers, since no load has both (HL) and an indexed operand.
        if (to.code == 6)
            continue;
        for (const word &x : indexes()) {
            std::string ix = x.text;
            t.add(std::string("LD ") + to.text + ",(" + ix + "+e)",
                  {join({mn::LD, to.tokens, COMMA, LPAREN, x.tokens}), RPAREN},
                  {field::displacement}, {u8(x.code), u8(0x46 + 8 * to.code)});
            // The register is the source here and so sits in the low three bits: LD (IX+5),A is DD
            // 77 05.
            t.add("LD (" + ix + "+e)," + to.text,
                  {join({mn::LD, LPAREN, x.tokens}), join({RPAREN, COMMA, to.tokens})},
                  {field::displacement}, {u8(x.code), u8(0x70 + to.code)});
        }
    }
    // The fields stand in the order of their bytes, displacement first: LD (IX+5),0x42 is DD 36 05
    // 42.
    for (const word &x : indexes())
        t.add(std::string("LD (") + x.text + "+e),e",
              {join({mn::LD, LPAREN, x.tokens}), join({RPAREN, COMMA}), {}},
              {field::displacement, field::byte}, {u8(x.code), 0x36});
    const bytes bc = join({LPAREN, op::BC, RPAREN}), de = join({LPAREN, op::DE, RPAREN});
    t.plain("LD A,(BC)", join({mn::LD, op::A, COMMA, bc}), {0x0A});
    t.plain("LD A,(DE)", join({mn::LD, op::A, COMMA, de}), {0x1A});
    t.plain("LD (BC),A", join({mn::LD, bc, COMMA, op::A}), {0x02});
    t.plain("LD (DE),A", join({mn::LD, de, COMMA, op::A}), {0x12});
    t.plain("LD A,I", join({mn::LD, op::A, COMMA, op::I}), {0xED, 0x57});
    t.plain("LD A,R", join({mn::LD, op::A, COMMA, op::R}), {0xED, 0x5F});
    t.plain("LD I,A", join({mn::LD, op::I, COMMA, op::A}), {0xED, 0x47});
    t.plain("LD R,A", join({mn::LD, op::R, COMMA, op::A}), {0xED, 0x4F});
    t.add("LD A,(e)", {join({mn::LD, op::A, COMMA_LPAREN}), RPAREN}, {field::word}, {0x3A});
    t.add("LD (e),A", {join({mn::LD, LPAREN}), join({RPAREN, COMMA, op::A})}, {field::word},
          {0x32});
}

/* The loads of pairs: a word, a word from memory and to it, SP from HL or an index. */
void loads_of_pairs(table &t) {
    std::vector<word> all = pairs(nullptr);
    // Runs in step with all: an empty prefix for each of the plain pairs, then one byte for each
    // index. An entry added to one list needs its partner in the other.
    std::vector<bytes> prefixes(all.size());
    for (const word &x : indexes()) {
        // Code 2 is HL's, so the formulas below give the index HL's opcodes; the index's own code,
        // the prefix, is kept apart in prefixes.
        all.push_back({x.text, x.tokens, 2});
        prefixes.push_back({u8(x.code)});
    }
    for (std::size_t n = 0; n < all.size(); ++n) {
        const word &p = all[n];
        std::string rr = p.text;
        bool short_form = p.code == 2; /* HL and the indexes have their own, without ED */
        t.add("LD " + rr + ",e", {join({mn::LD, p.tokens, COMMA}), {}}, {field::word},
              join({prefixes[n], {u8(0x01 + 16 * p.code)}}));
        // LD DE,(e) takes the long form ED 5B, from 0x4B + 16, while LD IX,(e) is DD 2A. The store
        // below is split in the same way.
        t.add("LD " + rr + ",(e)", {join({mn::LD, p.tokens, COMMA_LPAREN}), RPAREN}, {field::word},
              short_form ? join({prefixes[n], {0x2A}}) : bytes{0xED, u8(0x4B + 16 * p.code)});
        t.add("LD (e)," + rr, {join({mn::LD, LPAREN}), join({RPAREN, COMMA, p.tokens})},
              {field::word},
              short_form ? join({prefixes[n], {0x22}}) : bytes{0xED, u8(0x43 + 16 * p.code)});
    }
    t.plain("LD SP,HL", join({mn::LD, op::SP, COMMA, op::HL}), {0xF9});
    for (const word &x : indexes())
        t.plain(std::string("LD SP,") + x.text, join({mn::LD, op::SP, COMMA, x.tokens}),
                {u8(x.code), 0xF9});
}

void ports(table &t) {
    const bytes c = join({LPAREN, op::C, RPAREN});
    t.add("IN A,(e)", {join({mn::IN, op::A, COMMA_LPAREN}), RPAREN}, {field::port}, {0xDB});
    t.add("OUT (e),A", {join({mn::OUT, LPAREN}), join({RPAREN, COMMA, op::A})}, {field::port},
          {0xD3});
    // Code 6 is skipped because there is no IN or OUT with (HL); its opcodes 0x70 and 0x71 are
    // those of the two undocumented shapes below.
    for (const word &r : registers())
        if (r.code != 6) {
            t.plain(std::string("IN ") + r.text + ",(C)", join({mn::IN, r.tokens, COMMA, c}),
                    {0xED, u8(0x40 + 8 * r.code)});
            t.plain(std::string("OUT (C),") + r.text, join({mn::OUT, c, COMMA, r.tokens}),
                    {0xED, u8(0x41 + 8 * r.code)});
        }
    /* The undocumented two: IN (C) reads the port into the flags alone, OUT (C),0 writes 0. */
    t.plain("IN (C)", join({mn::IN, c}), {0xED, 0x70});
    // The 0 is a fixed number token, not a field, so this row takes no values.
    t.plain("OUT (C),0", join({mn::OUT, c, COMMA, fx::dec(0)}), {0xED, 0x71});
}

// Directives have no opcode, so code stays empty and all the bytes come from the fields.
void data(table &t) {
    const struct {
        const char *name;
        bytes mnemonic;
        field f;
    } rows[] = {{"DB", mn::DB, field::byte}, {"DEFB", mn::DEFB, field::byte},
                {"DW", mn::DW, field::word}, {"DEFW", mn::DEFW, field::word},
                {"DS", mn::DS, field::size}, {"DEFS", mn::DEFS, field::size}};
    for (const auto &r : rows) {
        t.add(std::string(r.name) + " e", {r.mnemonic, {}}, {r.f}, {});
        // add sets the flag to false, so it has to be raised on the row just appended, before
        // another add moves back() on.
        t.rows.back().data = true;
        if (r.f != field::size)
            continue;
        // The size must come before the fill, because encode writes the fill over the bytes that
        // the size field has made.
        t.add(std::string(r.name) + " e,e", {r.mnemonic, COMMA, {}}, {field::size, field::fill},
              {});
        t.rows.back().data = true;
    }
}

// The order of the calls is the order of shapes(), so data has to stay last to keep the directives
// behind the instructions.
table make_table() {
    table t;
    no_operands(t);
    jumps(t);
    arithmetic(t);
    increments(t);
    shifts(t);
    loads_of_registers(t);
    loads_of_pairs(t);
    ports(t);
    data(t);
    return t;
}

// The bytes that encode appends for the field. A bit number only changes an opcode, and a fill
// only rewrites bytes that the size has counted already, so both are 0.
unsigned field_size(field f, unsigned size) {
    switch (f) {
    case field::word:
    case field::mode:
        return 2;
    case field::size:
        return size;
    case field::bit:
    case field::fill:
        return 0;
    default:
        return 1;
    }
}

// Takes a value already cut to 16 bits, where -128 to -1 appear as 0xFF80 to 0xFFFF. So 255 and -1
// both pass and give the byte 0xFF, while 256 and -129 fail.
bool fits_byte(unsigned v) {
    return v <= 0xFF || v >= 0xFF80;
}

} // namespace

// The table is built at the first call and lives until the program ends, so references to its rows
// stay good.
const std::vector<shape> &shapes() {
    static const std::vector<shape> all = make_table().rows;
    return all;
}

// A linear search for the exact text, such as "LD A,(e)"; an unknown name throws instead of
// returning some default row.
const shape &shape_named(const std::string &name) {
    for (const shape &s : shapes())
        if (s.name == name)
            return s;
    throw std::invalid_argument("no shape " + name);
}

// size matters only for a shape with a size field. With the default of 0, DS counts as no bytes at
// all.
unsigned size_of(const shape &s, unsigned size) {
    unsigned n = static_cast<unsigned>(s.code.size() + s.code_after.size());
    for (field f : s.fields)
        n += field_size(f, size);
    return n;
}

// values needs one entry for each field, in the row's order, as its length is not checked. What
// code held before is replaced, and after a false it holds only the part built so far.
bool encode(const shape &s, const std::vector<long long> &values, unsigned here, bytes &code) {
    code = s.code;
    unsigned added = 0;     /* a bit number's, to the last opcode */
    std::size_t filled = 0; /* where DS's bytes start */
    for (std::size_t n = 0; n < s.fields.size(); ++n) {
        // The ranges below are tested after this cut, so 0x10005 counts as 5 and passes as a
        // displacement.
        unsigned v = static_cast<unsigned>(values[n]) & 0xFFFF;
        int as_signed = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
        switch (s.fields[n]) {
        case field::word:
            code = join({code, value16(v)});
            break;
        case field::byte:
        case field::port:
            if (!fits_byte(v))
                return false;
            code.push_back(u8(v));
            break;
        case field::displacement:
            // Stricter than a byte field: 200 fits a byte but not a displacement, because the
            // processor reads this one as signed.
            if (as_signed < -128 || as_signed > 127)
                return false;
            code.push_back(u8(v));
            break;
        case field::relative: {
            // The distance counts from the end of the instruction and wraps at 16 bits. JR at
            // 0x8000 to 0x8005 gives 3, and JR at 0xFFFE to 0 gives 0, though next is then
            // 0x10000.
            unsigned next = here + size_of(s);
            int reach = static_cast<std::int16_t>(static_cast<std::uint16_t>(v - next));
            if (reach < -128 || reach > 127)
                return false;
            code.push_back(u8(static_cast<unsigned>(reach)));
            break;
        }
        case field::mode: {
            static const unsigned char modes[] = {0x46, 0x56, 0x5E};
            if (v > 2)
                return false;
            code = join({code, {0xED, modes[v]}});
            break;
        }
        case field::restart:
            // v is unsigned, so a negative value such as -8 is 0xFFF8 by now and fails the upper
            // limit. 0x10 gives the opcode 0xD7.
            if (v > 0x38 || v % 8 != 0)
                return false;
            code.push_back(u8(0xC7 + v));
            break;
        case field::bit:
            if (v > 7)
                return false;
            // Only remembered here, because in the indexed shapes the opcode it belongs to is not
            // in code yet.
            added = 8 * v;
            break;
        case field::size:
            // The start is noted before the growth, so that a fill can find these bytes again;
            // without one they stay 0.
            filled = code.size();
            code.resize(code.size() + v, 0);
            break;
        case field::fill:
            if (!fits_byte(v))
                return false;
            // With a size of 0 this writes nothing, but the fill value must still fit a byte.
            std::fill(code.begin() + static_cast<std::ptrdiff_t>(filled), code.end(), u8(v));
            break;
        }
    }
    // Has to come before the bit number is added, or back() would be the displacement and not the
    // opcode in the indexed shapes.
    code = join({code, s.code_after});
    if (added != 0)
        code.back() = u8(code.back() + added);
    return true;
}

std::string hex_of(const bytes &b) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The braces make a string of the two characters; round brackets would read the first as a
    // count. ED 44 becomes "ed44", with no space between bytes.
    for (unsigned char c : b)
        text += std::string{digits[c >> 4], digits[c & 15]};
    return text;
}

long long sample(field f, unsigned here) {
    switch (f) {
    case field::word:
        return 0x1234;
    case field::byte:
    case field::port:
    case field::fill:
        return 0x42;
    case field::displacement:
        return 5;
    case field::relative:
        // Near enough for any address: a two-byte jump at here reaches it with a displacement of
        // 3.
        return here + 5;
    case field::mode:
        return 1;
    case field::restart:
        return 0x10;
    case field::bit:
        return 3;
    case field::size:
        return 2;
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

std::string shown(const shape &s, unsigned here) {
    if (s.data)
        return "";
    std::string text;
    std::size_t next = 0;
    for (char c : s.name) {
        // Only the lower-case letter is a field; register E is upper case in the names and goes
        // through tolower like the rest. "BIT e,(IX+e)" becomes "bit 3,(ix+5)".
        if (c != 'e') {
            // Dropping the question marks leaves the undocumented shift's text with a space in
            // front, which is how it is recognised after the loop.
            text += c == '?' ? "" : std::string(1, static_cast<char>(std::tolower(c)));
            continue;
        }
        field f = s.fields[next++];
        char value[16];
        // Words, bytes, ports and restarts are shown in hex without padding, jump targets in at
        // least four hex digits, and displacements, modes and bit numbers in decimal.
        if (f == field::word || f == field::byte || f == field::port || f == field::restart)
            std::snprintf(value, sizeof value, "0x%llx", sample(f, here));
        else if (f == field::relative)
            std::snprintf(value, sizeof value, "0x%04llx", sample(f, here));
        else
            std::snprintf(value, sizeof value, "%lld", sample(f, here));
        text += value;
    }
    /* objdump calls the undocumented shift, ??? here, SLI, and IN (C) IN F,(C). */
    if (text.compare(0, 1, " ") == 0)
        text = "sli" + text;
    if (text == "in (c)")
        text = "in f,(c)";
    return text;
}

} // namespace z80
