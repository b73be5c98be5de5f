/*
 * Writes the programs that the assembler check gives to qm2asm.
 *
 * make_qm2asm_checks rules DIR   writes DIR/rules.qm, a line of every construct
 *     that qm2asm rewrites, and DIR/rules.bin, the machine code it means;
 *     and DIR/cannot.qm, a program with a line that no target can express.
 * make_qm2asm_checks agree SEED LINES FILE [DROP...]   writes a generated
 *     program of valid lines with random operand expressions, names, strings
 *     and comments, the same for the same seed; the records numbered DROP
 *     (from 1) are written empty, so that the other lines keep their numbers.
 */

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"

using namespace fx;

namespace {

// Symbol indexes, not values: write_rules defines both by index and then appends their names in
// this same order, so a new entry needs its name at the same place there.
enum rule_symbol : unsigned { K, HIGH };

// One line of rules.qm and the bytes expected for it; code is empty when the line emits nothing,
// as GLOBAL does.
struct rule {
    bytes statement;
    bytes code;
};

const std::vector<rule> &rules() {
    // Expected bytes are worked out by hand from K = 0x35 (53) and HIGH = 1. K MOD 16 gives 5;
    // -K+5 is -48, the word 0xFFD0, stored low byte first as D0 FF; IX-K+1 is a displacement of
    // -52, or 0xCC, which holds only if the minus covers K alone. The string with a NUL passes its
    // length, 8, since a plain literal would end at the NUL. The comment holding HALT must add no
    // byte: only 0x01 is expected.
    static const std::vector<rule> all = {
        {join({mn::LD, op::A, COMMA, dec(5), op::AND, dec(3)}), {0x3E, 0x01}},
        {join({mn::LD, op::A, COMMA, dec(5), op::XOR, dec(3)}), {0x3E, 0x06}},
        {join({mn::LD, op::A, COMMA, dec(5), op::OR, dec(3)}), {0x3E, 0x07}},
        {join({mn::LD, op::A, COMMA, sym(K), op::MOD, dec(16)}), {0x3E, 0x05}},
        {join({mn::DB, dec(5), op::AND, dec(3), COMMA, dec(5), op::XOR, dec(3), COMMA, dec(5),
               op::OR, dec(3), COMMA, dec(7), op::MOD, hex(4)}),
         {0x01, 0x06, 0x07, 0x03}},
        {join({mn::LD, op::A, COMMA, dec(5), CARET, dec(3)}), {0x3E, 0x06}},
        {join({mn::DM, str("text")}), {0x74, 0x65, 0x78, 0x74}},
        {join({mn::GLOBAL, sym(K)}), {}},
        {join({mn::EX, op::AF, COMMA, op::AF, {0x27}}), {0x08}},
        {join({mn::DB, str(std::string("A\\nB\n\r\0\x1A", 8))}),
         {0x41, 0x5C, 0x6E, 0x42, 0x0A, 0x0D, 0x00, 0x1A}},
        {join({mn::LD, op::A, COMMA, str("A")}), {0x3E, 0x41}},
        {join({mn::DB, dec(1), comment("a\n\tHALT\r\x1A")}), {0x01}},
        {join({mn::LD, op::A, COMMA, LPAREN, dec(1), PLUS, dec(2), RPAREN, TIMES, dec(3)}),
         {0x3E, 0x09}},
        {join({mn::DW, MINUS, sym(K), PLUS, dec(5)}), {0xD0, 0xFF}},
        {join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, sym(K), PLUS, dec(1), RPAREN}),
         {0xDD, 0x7E, 0xCC}},
        {join({mn::LD, op::A, COMMA, LPAREN, op::IY, MINUS, dec(2), MINUS, dec(1), RPAREN}),
         {0xFD, 0x7E, 0xFD}},
        {join({mn::UNDEFINED, op::B}), {0xCB, 0x30}},
        {join({mn::LD, op::A, COMMA, sym(HIGH)}), {0x3E, 0x01}},
        {join({mn::DW, dec(2), TIMES, dec(3), PLUS, dec(1)}), {0x07, 0x00}},
    };
    return all;
}

bool write_rules(const std::string &dir) {
    source_file program;
    program.line({mn::ORG, hex(0x8000)})
        .label(K, {mn::EQU, hex(0x35)})
        .label(HIGH, {mn::EQU, dec(1)});
    bytes code;
    // Source and expected code grow in the same pass, so rules.bin follows the table's order; ORG,
    // the EQUs and END add nothing to it.
    for (const rule &r : rules()) {
        program.line({r.statement});
        code = join({code, r.code});
    }
    program.line({mn::END}).end_of_lines().symbol("K").symbol("HIGH");
    source_file cannot;
    // With X = 9, X MOD 7 is 2, and as 7 is no power of two, a mask cannot stand in for it: 9 AND
    // 6 is 0.
    cannot.line({mn::ORG, hex(0x8000)})
        .label(0, {mn::EQU, dec(9)})
        .line({mn::LD, op::A, COMMA, sym(0), op::MOD, dec(7)})
        .line({mn::LD, op::HL, COMMA, str(std::string("A\0", 2))})
        .line({{0xD1}, op::A})
        .line({mn::END})
        .end_of_lines()
        .symbol("X");
    // The first write that fails stops the rest and makes the result false.
    return write_file(dir + "/rules.qm", program.file()) && write_file(dir + "/rules.bin", code) &&
           write_file(dir + "/cannot.qm", cannot.file());
}

/* The generated program's constants: names that every target takes and some that it does not. */
const char *const NAMES[] = {"ALPHA", "B2", "Count", "x",  "_TOP", "HIGH",
                             "IF",    "NZ", "A",     "HL", "a_b",  "1A"};
constexpr unsigned NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

struct generator {
    // Reduced with % rather than a standard distribution, whose results may differ between
    // libraries, so that a seed means the same program everywhere.
    std::mt19937 random;
    unsigned below(unsigned n) { return static_cast<unsigned>(random() % n); }

    bytes number() {
        // Drawn before the call below because the order in which a call's arguments are evaluated
        // is not fixed; the range 1 to 300 leaves out zero and goes past a byte.
        unsigned v = 1 + below(300);
        return number_in_base(below(3), v);
    }

    bytes leaf() { return below(3) == 0 ? sym(below(NAME_COUNT)) : number(); }

    /* An operand of the binary operator: divisors are numbers, MOD takes a power of two. */
    bytes binary(unsigned depth) {
        // Choices 0 to 6 index this table; 7 and 8 lie past its end and must return before the
        // lookup.
        static const bytes ops[] = {PLUS, MINUS, TIMES, op::AND, op::XOR, op::OR, CARET};
        unsigned choice = below(9);
        if (choice == 7)
            return join({expression(depth + 1), DIVIDE, dec(1 + below(9))});
        // The divisor is one of 1, 2, 4 up to 256, and so never zero.
        if (choice == 8)
            return join({expression(depth + 1), op::MOD, dec(1u << below(9))});
        // Items in braces are evaluated left to right, so the two operands take their random
        // numbers in a fixed order.
        return join({expression(depth + 1), ops[choice], expression(depth + 1)});
    }

    // Each operator takes its operands one level deeper and depth 3 always gives a leaf, so an
    // expression started at 0 ends with at most eight operands. Parentheses add no depth.
    bytes expression(unsigned depth) {
        if (depth > 2 || below(3) == 0)
            return leaf();
        if (below(6) == 0)
            return join({LPAREN, binary(depth), RPAREN});
        return binary(depth);
    }

    // Up to seven bytes of any value. Without with_quote a drawn 0x22 is skipped, not redrawn, so
    // the text may come out shorter, but it cannot close the string around it.
    bytes text(bool with_quote) {
        bytes t;
        for (unsigned n = below(8); n > 0; --n) {
            unsigned char c = static_cast<unsigned char>(below(256));
            if (c != 0x22 || with_quote)
                t.push_back(c);
        }
        return t;
    }

    bytes statement() {
        switch (below(5)) {
        case 0:
            return join({mn::DB, {0x22}, text(false), {0x22}});
        case 1:
            // Two terms of at most 39 each keep the displacement within -78 to 78, inside a signed
            // byte.
            return join({mn::LD, op::A, COMMA, LPAREN, op::IX, below(2) ? PLUS : MINUS,
                         dec(below(40)), below(2) ? PLUS : MINUS, dec(below(40)), RPAREN});
        case 2:
            return join({mn::NOP, {0x01}, text(true)});
        // Cases 3 and 4 both land here, so two lines in five, on average, are a DW of a random
        // expression.
        default:
            return join({mn::DW, below(4) == 0 ? MINUS : bytes{}, expression(0)});
        }
    }
};

// Record 1 is the ORG, records 2 to 13 are the EQUs of the twelve names, and the statements start
// at 14. ORG and END are written whatever dropped holds.
bool write_agreement(unsigned seed, unsigned lines, const std::string &path,
                     const std::set<unsigned> &dropped) {
    generator g{std::mt19937(seed)};
    source_file program;
    program.line({mn::ORG, hex(0x8000)});
    for (unsigned i = 0; i < NAME_COUNT; ++i) {
        // Drawn even if the record is dropped; otherwise each drop would shift the random sequence
        // and change all the later lines. The statements below are drawn first for the same
        // reason.
        bytes value = dec(1 + g.below(200));
        if (dropped.count(i + 2) != 0)
            program.line({});
        else
            program.label(i, {mn::EQU, value});
    }
    for (unsigned n = NAME_COUNT + 2; n < NAME_COUNT + 2 + lines; ++n) {
        bytes s = g.statement();
        program.line({dropped.count(n) != 0 ? bytes{} : s});
    }
    program.line({mn::END}).end_of_lines();
    // Every name is written, even one whose EQU was dropped, so the symbol indexes used in the
    // expressions keep their names.
    for (const char *name : NAMES)
        program.symbol(name);
    return write_file(path, program.file());
}

} // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "rules" && argc == 3)
        return write_rules(argv[2]) ? 0 : 1;
    if (mode == "agree" && argc >= 5) {
        std::set<unsigned> dropped;
        // An argument that is no number becomes 0, which matches no record and so drops nothing.
        for (int i = 5; i < argc; ++i)
            dropped.insert(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
        return write_agreement(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)),
                               static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)), argv[4],
                               dropped)
                   ? 0
                   : 1;
    }
    std::fputs("usage: make_qm2asm_checks rules DIR | agree SEED LINES FILE [DROP...]\n", stderr);
    return 1;
}
