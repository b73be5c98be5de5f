/*
 * Writes a tokenised program of the given number of lines, the same for the
 * same seed: labels, comments, DB and DW tables, instructions with every kind
 * of operand, numbers in the three bases, and a symbol table of thousands;
 * given a percentage, as many lines more load A with a number that fits no
 * byte, which qm2asm names.
 * It is built with the tests' fixture, in the tokens' own names.
 */

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture.h"

using namespace fx;

namespace {

/* One symbol for every eight lines, from 32 up to 6000. */
unsigned symbols;

std::uint64_t rng_state;

unsigned rnd(unsigned n) {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return static_cast<unsigned>(rng_state % n);
}

template <std::size_t N> const bytes &pick(const bytes (&choices)[N]) {
    return choices[rnd(N)];
}

const bytes REGISTERS[] = {op::A, op::B, op::C, op::D, op::E, op::H, op::L};
const bytes PAIRS[] = {op::BC, op::DE, op::HL, op::SP, op::IX, op::IY, op::AF};
const bytes CONDITIONS[] = {op::NZ, op::Z, op::NC, op::CY, op::PO, op::PE, op::P, op::M};
const bytes ARITHMETIC[] = {mn::ADD, mn::ADC, mn::SUB, mn::SBC, mn::AND, mn::XOR};
const bytes PAIR_INSTRUCTIONS[] = {mn::INC, mn::DEC, mn::PUSH, mn::POP};
const bytes OPERATORS[] = {PLUS, MINUS, TIMES, DIVIDE};
const bytes WORD_OPERATORS[] = {op::AND, op::XOR, op::OR, op::MOD};
const bytes INDEX_REGISTERS[] = {op::IX, op::IY};
/* The mnemonics from CPD to RRA, which take no operands. */
const bytes WITHOUT_OPERANDS[] = {
    mn::CPD, mn::CPDR, mn::CPI,  mn::CPIR, mn::IND,  mn::INDR, mn::INI,  mn::INIR,
    mn::LDD, mn::LDDR, mn::LDI,  mn::LDIR, mn::OUTD, mn::OTDR, mn::OUTI, mn::OTIR,
    mn::NEG, mn::RETI, mn::RETN, mn::RLD,  mn::RRD,  mn::CCF,  mn::CPL,  mn::DAA,
    mn::DI,  mn::EI,   mn::EXX,  mn::HALT, mn::NOP,  mn::RLA,  mn::RLCA, mn::RRA};

bytes (*const NUMBER_BASES[])(unsigned) = {dec, hex, bin};

bytes number() {
    bytes (*base)(unsigned) = NUMBER_BASES[rnd(3)];
    return base(rnd(4) == 0 ? rnd(65536) : rnd(256));
}

bytes symbol() {
    return sym(rnd(symbols));
}

bytes number_or_symbol() {
    return rnd(2) ? number() : symbol();
}

std::string words(unsigned n) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ,.!?0123456789";
    std::string s;
    for (unsigned i = 0; i < n; ++i)
        s += letters[rnd(sizeof letters - 1)];
    return s;
}

/* (IX+d) or (IY+d). */
bytes indexed() {
    const bytes &index = pick(INDEX_REGISTERS);
    return join({LPAREN, index, PLUS, dec(rnd(128)), RPAREN});
}

/* A list of n items separated by commas. */
bytes list(unsigned n, bytes (*item)()) {
    bytes b;
    for (unsigned i = 0; i < n; ++i)
        b = i > 0 ? join({b, COMMA, item()}) : item();
    return b;
}

/* Each kind of statement, mnemonic first. */
bytes ld_register_register() {
    const bytes &to = pick(REGISTERS);
    return join({mn::LD, to, COMMA, pick(REGISTERS)});
}
bytes ld_pair_value() {
    const bytes &pair = pick(PAIRS);
    return join({mn::LD, pair, COMMA, number_or_symbol()});
}
bytes ld_a_indexed() {
    return join({mn::LD, op::A, COMMA, indexed()});
}
bytes jp_condition() {
    const bytes &condition = pick(CONDITIONS);
    return join({mn::JP, condition, COMMA, symbol()});
}
bytes arithmetic() {
    const bytes &instruction = pick(ARITHMETIC);
    return join({instruction, number()});
}
bytes without_operands() {
    return pick(WITHOUT_OPERANDS);
}
bytes pair_instruction() {
    const bytes &instruction = pick(PAIR_INSTRUCTIONS);
    return join({instruction, pick(PAIRS)});
}
bytes db_text() {
    bytes s = str(words(4 + rnd(20)));
    return join({mn::DB, s, COMMA, list(2, number)});
}
bytes dw_list() {
    return join({mn::DW, list(2 + rnd(5), number_or_symbol)});
}
bytes ld_a_expression() {
    bytes base = symbol();
    const bytes &operation = pick(OPERATORS);
    return join({mn::LD, op::A, COMMA, LPAREN, base, operation, number(), RPAREN});
}
bytes equ_word_operator() {
    bytes base = symbol();
    const bytes &operation = pick(WORD_OPERATORS);
    return join({mn::EQU, base, operation, number()});
}
bytes call_or_db() {
    if (rnd(2))
        return join({mn::CALL, symbol()});
    return join({mn::DB, list(1 + rnd(8), number)});
}

bytes (*const STATEMENTS[])() = {ld_register_register, ld_pair_value,     ld_a_indexed,
                                 jp_condition,         arithmetic,        without_operands,
                                 pair_instruction,     db_text,           dw_list,
                                 ld_a_expression,      equ_word_operator, call_or_db};

/* A comment line, an empty line, or a statement, a fifth of them with a comment. */
bytes tokens() {
    unsigned kind = rnd(20);
    if (kind == 0)
        return comment(words(10 + rnd(50)));
    if (kind == 1)
        return {};
    bytes statement = STATEMENTS[rnd(12)]();
    return rnd(5) == 0 ? join({statement, comment(words(5 + rnd(30)))}) : statement;
}

/* The share of lines, in hundredths, that are LD A,n with an n that fits no byte. */
unsigned named_percent = 0;

/* A record holds at most 126 bytes after its length byte, the label's index included. */
void add_line(source_file &f) {
    if (named_percent != 0 && rnd(100) < named_percent) {
        f.line({mn::LD, op::A, COMMA, dec(256 + rnd(60000))});
        return;
    }
    bool labelled = rnd(7) == 0;
    unsigned label = labelled ? rnd(symbols) : 0;
    bytes t = tokens();
    std::size_t room = labelled ? 124 : 126;
    if (t.size() > room)
        t.resize(room);
    if (labelled)
        f.label(label, {t});
    else
        f.line({t});
}

std::string symbol_name() {
    unsigned length = 2 + rnd(5);
    std::string name;
    for (unsigned i = 0; i < length; ++i)
        name += static_cast<char>('A' + rnd(26));
    return name;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: make_program <lines> <seed> <file> [<percent of lines that cannot be "
                   "written>]\n",
                   stderr);
        return 1;
    }
    if (argc == 5)
        named_percent = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    unsigned long lines = std::strtoul(argv[1], nullptr, 10);
    symbols = static_cast<unsigned>(lines / 8 < 32 ? 32 : lines / 8 > 6000 ? 6000 : lines / 8);
    rng_state = std::strtoull(argv[2], nullptr, 10) * 2654435761u + 88172645463325252u;
    std::FILE *out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    source_file f;
    for (unsigned long i = 0; i < lines; ++i)
        add_line(f);
    f.end_of_lines();
    for (unsigned i = 0; i < symbols; ++i)
        f.symbol(symbol_name());
    bytes b = f.file();
    if (std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
