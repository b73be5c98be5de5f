/*
 * Writes the cases of the differential test (tests/differential.py): random
 * single lines of the forms that qelmar2 files hold, each in a small program
 * of its own, with the Z80 code that the line means, worked out here apart
 * from qm2asm.
 *
 * make_differential table FILE   writes the table of encodings, each form's
 *     code for a sample value beside what a disassembler shows of it.
 * make_differential SEED COUNT DIR   writes DIR/N.qm for N = 0 to COUNT-1,
 *     the case of seed SEED+N, and DIR/cases.tsv, a line per case:
 *     N, its seed, what it means (the code in hex, or "named" where no
 *     target may take it without a word), and the form it was made from.
 *
 * A case is ORG $8000, the line, and the EQU lines of its symbols, some
 * before the line and some after it; only the line makes code, so the code
 * of a whole program is the line's.  An expression means what it means read
 * from left to right in 16 bits, parentheses first, a division or MOD on 16
 * bits without a sign; one by 0 has no certain meaning, nor has a value that
 * does not fit its field.  The expressions are worked out exactly here, which
 * 16 bits then read alike, and a division takes their low 16 bits.
 */

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

using namespace fx;

namespace {

constexpr long long ORIGIN = 0x8000;

/* What a part of an expression means: its exact value, unless nothing certain is known. */
struct meaning {
    long long value;
    bool certain;
};

/* The Z80 code of the forms made here, as data: opcode bytes before the operand bytes. */
struct form {
    const char *name;
    bytes mnemonic;
    bytes before; /* operand tokens before the expression */
    bytes after;  /* operand tokens after it */
    bytes code;   /* the code before the operand's bytes */
    enum { word, byte, displacement, relative, relative_symbol, mode, restart } field;
    bytes code_after; /* the code after the operand's bytes */
    /* How z80-unknown-coff-objdump shows the instruction of the sample value; "" for data. */
    const char *shown;
};

/* clang-format off */
const std::vector<form> &forms() {
    static const std::vector<form> all = {
        {"DW e", mn::DW, {}, {}, {}, form::word, {}, ""},
        {"DB e", mn::DB, {}, {}, {}, form::byte, {}, ""},
        {"LD A,e", mn::LD, join({op::A, COMMA}), {}, {0x3E}, form::byte, {}, "ld a,0x42"},
        {"LD HL,e", mn::LD, join({op::HL, COMMA}), {}, {0x21}, form::word, {}, "ld hl,0x1234"},
        {"LD BC,e", mn::LD, join({op::BC, COMMA}), {}, {0x01}, form::word, {}, "ld bc,0x1234"},
        {"LD SP,e", mn::LD, join({op::SP, COMMA}), {}, {0x31}, form::word, {}, "ld sp,0x1234"},
        {"CP e", mn::CP, {}, {}, {0xFE}, form::byte, {}, "cp 0x42"},
        {"XOR e", mn::XOR, {}, {}, {0xEE}, form::byte, {}, "xor 0x42"},
        {"LD A,(IX+e)", mn::LD, join({op::A, COMMA, LPAREN, op::IX}), RPAREN, {0xDD, 0x7E},
         form::displacement, {}, "ld a,(ix+5)"},
        {"LD (IY+e),A", mn::LD, join({LPAREN, op::IY}), join({RPAREN, COMMA, op::A}), {0xFD, 0x77},
         form::displacement, {}, "ld (iy+5),a"},
        {"INC (IX+e)", mn::INC, join({LPAREN, op::IX}), RPAREN, {0xDD, 0x34}, form::displacement, {}, "inc (ix+5)"},
        {"SET 3,(IY+e)", mn::SET, join({dec(3), COMMA, LPAREN, op::IY}), RPAREN, {0xFD, 0xCB},
         form::displacement, {0xDE}, "set 3,(iy+5)"},
        {"BIT 0,(IX+e)", mn::BIT, join({dec(0), COMMA, LPAREN, op::IX}), RPAREN, {0xDD, 0xCB},
         form::displacement, {0x46}, "bit 0,(ix+5)"},
        {"JR e", mn::JR, {}, {}, {0x18}, form::relative, {}, "jr 0x0005"},
        {"JR K", mn::JR, {}, {}, {0x18}, form::relative_symbol, {}, "jr 0x0005"},
        {"DJNZ e", mn::DJNZ, {}, {}, {0x10}, form::relative, {}, "djnz 0x0005"},
        {"IM e", mn::IM, {}, {}, {}, form::mode, {}, "im 1"},
        {"RST e", mn::RST, {}, {}, {}, form::restart, {}, "rst 0x10"},
    };
    return all;
}

/* Lines of one form each, without an expression: their code, or none where no target may take them. */
struct fixed_line {
    const char *name;
    bytes tokens;
    bytes code;
    const char *shown; /* as z80-unknown-coff-objdump shows it; "" for data */
};

const std::vector<fixed_line> &fixed_lines() {
    static const std::vector<fixed_line> all = {
        {"JP (IX)", join({mn::JP, LPAREN, op::IX, RPAREN}), {0xDD, 0xE9}, "jp (ix)"},
        {"JP (HL)", join({mn::JP, LPAREN, op::HL, RPAREN}), {0xE9}, "jp (hl)"},
        {"EX AF,AF'", join({mn::EX, op::AF, COMMA, op::AF, {0x27}}), {0x08}, "ex af,af'"},
        {"EX (SP),IX", join({mn::EX, LPAREN, op::SP, RPAREN, COMMA, op::IX}), {0xDD, 0xE3}, "ex (sp),ix"},
        {"LD A,(IX)", join({mn::LD, op::A, COMMA, LPAREN, op::IX, RPAREN}), {0xDD, 0x7E, 0x00}, "ld a,(ix+0)"},
        {"SET 0,(IY)", join({mn::SET, dec(0), COMMA, LPAREN, op::IY, RPAREN}), {0xFD, 0xCB, 0x00, 0xC6}, "set 0,(iy+0)"},
        {"INC (IX)", join({mn::INC, LPAREN, op::IX, RPAREN}), {0xDD, 0x34, 0x00}, "inc (ix+0)"},
        {"LD SP,HL", join({mn::LD, op::SP, COMMA, op::HL}), {0xF9}, "ld sp,hl"},
        {"OUT (C),A", join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, op::A}), {0xED, 0x79}, "out (c),a"},
        {"RET NZ", join({mn::RET, op::NZ}), {0xC0}, "ret nz"},
        {"JP M,$", join({mn::JP, op::M, COMMA, op::HERE}), {0xFA, 0x00, 0x80}, "jp m,0x8000"},
        {"DB \"AB\"", join({mn::DB, str("AB")}), {0x41, 0x42}, ""},
        {"DB \"A\\\\n\"", join({mn::DB, str("A\\n")}), {0x41, 0x5C, 0x6E}, ""},
        {"DB bytes from 0x80", join({mn::DB, str("\x80\xFF\x01")}), {0x80, 0xFF, 0x01}, ""},
        {"LD A,\"a\"", join({mn::LD, op::A, COMMA, str("a")}), {0x3E, 0x61}, "ld a,0x61"},
        {"LD A,(IX-0 OR 1)", join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, dec(0), op::OR, dec(1), RPAREN}), {}, ""},
        {"LD HL,\"ab\"", join({mn::LD, op::HL, COMMA, str("ab")}), {}, ""},
        {"DW \"AB\"", join({mn::DW, str("AB")}), {}, ""},
        {"DB \"AB\" unclosed", join({mn::DB, unclosed_str("AB")}), {0x41, 0x42}, ""},
    };
    return all;
}
/* clang-format on */

/* Names that assemblers read otherwise: registers, conditions, their halves, words, odd signs. */
const char *const ODD_NAMES[] = {
    "A",    "B",   "C",   "D",   "E",   "H",    "L",   "I",    "R",    "HL", "BC",
    "DE",   "SP",  "IX",  "IY",  "AF",  "IXH",  "IXL", "IYH",  "IYL",  "NZ", "Z",
    "NC",   "PO",  "PE",  "P",   "M",   "ix",   "hl",  "b",    ".",    "?",  "_",
    "HIGH", "LOW", "MOD", "NOT", "SHL", "DEFL", "EQU", "ORG",  "END",  "DB", "$",
    "@X",   "X.Y", "a_b", "LD",  "NOP", "SLL",  "SLI", "ASEG", "DEFS", "IF", "ENDIF",
};

struct generator {
    std::mt19937 rng;
    /* The case's symbols: their names and what their EQU lines give them. */
    std::vector<std::string> names;
    std::vector<meaning> values;
    std::vector<bytes> definitions;
    std::vector<bool> defined_before;

    unsigned below(unsigned n) { return static_cast<unsigned>(rng() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

    unsigned number_value() {
        switch (below(6)) {
        case 0:
            return below(4);
        case 1:
            return below(130);
        case 2:
            return 120 + below(20);
        case 3:
            return 250 + below(10);
        case 4:
            return 65530 + below(6);
        default:
            return below(65536);
        }
    }

    bytes number(unsigned v) { return number_in_base(below(3), v); }

    std::string random_name() {
        if (chance(30))
            return ODD_NAMES[below(sizeof ODD_NAMES / sizeof ODD_NAMES[0])];
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string name;
        for (unsigned n = 1 + below(6); name.size() < n;)
            name += letters[below(26)];
        return name;
    }

    /* A new symbol, its EQU a number, a negative number or an earlier symbol. */
    unsigned new_symbol() {
        unsigned index = static_cast<unsigned>(names.size());
        std::string name;
        do
            name = random_name();
        while ([&] {
            for (const std::string &n : names)
                if (n == name)
                    return true;
            return false;
        }());
        names.push_back(name);
        unsigned v = number_value();
        if (index > 0 && chance(15)) {
            unsigned other = below(index);
            values.push_back(values[other]);
            definitions.push_back(join({mn::EQU, sym(other)}));
        } else if (chance(20)) {
            values.push_back({-static_cast<long long>(v), true});
            definitions.push_back(join({mn::EQU, MINUS, number(v)}));
        } else {
            values.push_back({v, true});
            definitions.push_back(join({mn::EQU, number(v)}));
        }
        defined_before.push_back(chance(50));
        return index;
    }

    meaning primary(bytes &out, unsigned depth) {
        unsigned pick = below(depth > 2 ? 3 : 8);
        if (pick == 0 || pick == 3) {
            unsigned v = number_value();
            out = join({out, number(v)});
            return {v, true};
        }
        if (pick == 1 || pick == 4) {
            unsigned s = names.empty() || chance(40) ? new_symbol() : below(names.size());
            out = join({out, sym(s)});
            return values[s];
        }
        if (pick == 2) {
            out = join({out, op::HERE});
            return {ORIGIN, true};
        }
        if (pick == 5 || pick == 6) {
            out = join({out, pick == 5 ? MINUS : PLUS});
            meaning m = primary(out, depth + 1);
            return {pick == 5 ? -m.value : m.value, m.certain};
        }
        out = join({out, LPAREN});
        meaning m = expression(out, depth + 1);
        out = join({out, RPAREN});
        return m;
    }

    /* A binary operator, its token and what it does to exact values; false where unknown. */
    meaning apply(unsigned op, meaning l, meaning r) {
        bool certain = l.certain && r.certain;
        /* A division works on 16 bits without a sign, as a 16-bit assembler does. */
        long long l16 = l.value & 0xFFFF, r16 = r.value & 0xFFFF;
        switch (op) {
        case 0:
            return {l.value + r.value, certain};
        case 1:
            return {l.value - r.value, certain};
        case 2:
            return {l.value * r.value, certain};
        case 3:
            return {r16 != 0 ? l16 / r16 : 0, certain && r16 != 0};
        case 4:
            return {r16 != 0 ? l16 % r16 : 0, certain && r16 != 0};
        case 5:
            return {l.value & r.value, certain};
        case 6:
            return {l.value | r.value, certain};
        default:
            return {l.value ^ r.value, certain};
        }
    }

    bytes operator_token(unsigned op) {
        static const bytes tokens[] = {PLUS,    MINUS,   TIMES,  DIVIDE,
                                       op::MOD, op::AND, op::OR, op::XOR};
        if (op == 7 && chance(50))
            return CARET;
        return tokens[op];
    }

    /* Operands read from left to right, as many as chance gives. */
    meaning expression(bytes &out, unsigned depth) {
        meaning m = primary(out, depth);
        for (unsigned n = 0; n < 3 && chance(depth == 0 ? 55 : 35); ++n) {
            unsigned op = below(8);
            out = join({out, operator_token(op)});
            m = apply(op, m, primary(out, depth + 1));
            /*
             * A value this large keeps its low 16 bits, which every target
             * works out alike, and stays past 16 bits, which no division
             * takes alike.
             */
            if (m.value > 1LL << 40 || m.value < -(1LL << 40))
                m.value = (m.value & 0xFFFF) + 0x10000;
        }
        return m;
    }
};

/*
 * The code of the field for the value, worked out in 16 bits, or false where
 * it does not fit: a byte takes 0 to 255 and -128 to -1, a displacement and a
 * relative jump's reach -128 to 127.
 */
bool field_code(const form &f, long long value, bytes &code) {
    unsigned v = static_cast<unsigned>(value) & 0xFFFF;
    int signed_v = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    int reach = static_cast<std::int16_t>(static_cast<std::uint16_t>(v - (ORIGIN + 2)));
    switch (f.field) {
    case form::word:
        code = join({code, value16(v)});
        return true;
    case form::byte:
        if (v > 0xFF && v < 0xFF80)
            return false;
        code.push_back(static_cast<unsigned char>(v & 0xFF));
        return true;
    case form::displacement:
        if (signed_v < -128 || signed_v > 127)
            return false;
        code.push_back(static_cast<unsigned char>(v & 0xFF));
        return true;
    case form::relative:
    case form::relative_symbol:
        if (reach < -128 || reach > 127)
            return false;
        code.push_back(static_cast<unsigned char>(reach & 0xFF));
        return true;
    case form::mode: {
        static const unsigned char modes[] = {0x46, 0x56, 0x5E};
        if (v > 2)
            return false;
        code = join({code, {0xED, modes[v]}});
        return true;
    }
    case form::restart:
        if (v > 0x38 || v % 8 != 0)
            return false;
        code.push_back(static_cast<unsigned char>(0xC7 + v));
        return true;
    }
    return false;
}

struct made_case {
    std::string form_name;
    bytes file;
    std::string meant; /* the code in hex, or "named" */
};

std::string hex_of(const bytes &b) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : b)
        text += std::string{digits[c >> 4], digits[c & 15]};
    return text;
}

/*
 * The displacement after IX or IY: terms added or taken away, from left to
 * right, each a number, a symbol, $, or an expression in parentheses.
 */
meaning displacement(generator &g, bytes &out) {
    meaning d{0, true};
    for (unsigned n = 0; n == 0 || (n < 3 && g.chance(35)); ++n) {
        bool minus = g.chance(40);
        out = join({out, minus ? MINUS : PLUS});
        meaning t = g.primary(out, 1);
        d = {minus ? d.value - t.value : d.value + t.value, d.certain && t.certain};
    }
    return d;
}

made_case make_case(unsigned seed) {
    generator g{std::mt19937(seed), {}, {}, {}, {}};
    bytes statement;
    bytes code;
    bool certain = true;
    std::string name;
    if (g.chance(10)) {
        const fixed_line &l = fixed_lines()[g.below(fixed_lines().size())];
        statement = l.tokens;
        code = l.code;
        certain = !code.empty();
        name = l.name;
    } else {
        const form &f = forms()[g.below(forms().size())];
        name = f.name;
        bytes operand;
        meaning m{};
        if (f.field == form::displacement) {
            m = displacement(g, operand);
        } else if (f.field == form::relative_symbol) {
            unsigned s = g.new_symbol();
            unsigned k = g.below(140);
            g.values[s] = {ORIGIN + k, true};
            g.definitions[s] = join({mn::EQU, hex(ORIGIN + k)});
            operand = sym(s);
            m = g.values[s];
        } else if (f.field == form::relative && g.chance(60)) {
            operand = op::HERE;
            unsigned k = g.below(140);
            bool minus = g.chance(30);
            operand = join({operand, minus ? MINUS : PLUS, g.number(k)});
            m = {ORIGIN + (minus ? -static_cast<long long>(k) : k), true};
        } else {
            m = g.expression(operand, 0);
            /* An operand in parentheses as a whole is memory, another instruction: made a sum. */
            if (operand.front() == LPAREN[0] && operand.back() == RPAREN[0])
                operand = join({operand, PLUS, dec(0)});
        }
        statement = join({f.mnemonic, f.before, operand, f.after});
        code = f.code;
        certain = m.certain && field_code(f, m.value, code);
        code = join({code, f.code_after});
        /* A second item of DW, where $ is still the statement's address. */
        if (f.field == form::word && f.mnemonic == mn::DW && certain && g.chance(20)) {
            statement = join({statement, COMMA, op::HERE});
            code = join({code, value16(ORIGIN)});
            name += ",$";
        }
    }
    source_file program;
    program.line({mn::ORG, hex(ORIGIN)});
    for (std::size_t i = 0; i < g.names.size(); ++i)
        if (g.defined_before[i])
            program.label(static_cast<unsigned>(i), {g.definitions[i]});
    program.line({statement});
    for (std::size_t i = 0; i < g.names.size(); ++i)
        if (!g.defined_before[i])
            program.label(static_cast<unsigned>(i), {g.definitions[i]});
    program.line({mn::END}).end_of_lines();
    for (const std::string &n : g.names)
        program.symbol(n);
    return {name, program.file(), certain ? hex_of(code) : "named"};
}

/* The sample value of each field, which the table's disassembly shows. */
long long sample_value(const form &f) {
    switch (f.field) {
    case form::word:
        return 0x1234;
    case form::byte:
        return 0x42;
    case form::displacement:
        return 5;
    case form::relative:
    case form::relative_symbol:
        return ORIGIN + 5;
    case form::mode:
        return 1;
    case form::restart:
        return 0x10;
    }
    return 0;
}

/* The table of encodings, one "code<TAB>disassembly" line a form, for a disassembler to check. */
int write_table(const std::string &path) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return 1;
    for (const form &f : forms()) {
        bytes code = f.code;
        field_code(f, sample_value(f), code);
        std::fprintf(out, "%s\t%s\n", hex_of(join({code, f.code_after})).c_str(), f.shown);
    }
    for (const fixed_line &l : fixed_lines())
        std::fprintf(out, "%s\t%s\n", hex_of(l.code).c_str(), l.shown);
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "table")
        return write_table(argv[2]);
    if (argc != 4) {
        std::fputs("usage: make_differential SEED COUNT DIR | table FILE\n", stderr);
        return 2;
    }
    unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    unsigned count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::string dir = argv[3];
    std::FILE *cases = std::fopen((dir + "/cases.tsv").c_str(), "w");
    if (cases == nullptr)
        return 1;
    for (unsigned n = 0; n < count; ++n) {
        made_case c = make_case(seed + n);
        if (!write_file(dir + "/" + std::to_string(n) + ".qm", c.file))
            return 1;
        std::fprintf(cases, "%u\t%u\t%s\t%s\n", n, seed + n, c.meant.c_str(), c.form_name.c_str());
    }
    return std::fclose(cases) == 0 ? 0 : 1;
}
