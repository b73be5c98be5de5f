/*
 * Writes the cases of the differential test (tests/differential.py): random
 * single lines of the forms that qelmar2 files hold, each in a small program
 * of its own, with the Z80 code that the line means, worked out here apart
 * from qm2asm from the table of tests/z80_forms.cpp.
 *
 * make_differential table FILE   writes the table of encodings, each shape's
 *     code for a sample value beside what a disassembler shows of it, the
 *     code of row N at address 16*N.
 * make_differential SEED COUNT DIR [wide]   writes DIR/N.qm for N = 0 to
 *     COUNT-1, the case of seed SEED+N, and DIR/cases.tsv, a line per case:
 *     N, its seed, what it means (the code in hex, or "named" where no
 *     target may take it without a word), the shape it was made from, and
 *     the kinds of token in each field ("byte:hex port:char ...").  Without
 *     "wide" the shapes are the few of the bounded run and the values hold
 *     no character constants; with it, every shape of the table, character
 *     constants, GLOBAL, DM and DEFM.
 *
 * A case is ORG $8000, the line, and the EQU lines of its symbols, some
 * before the line and some after it; only the line makes code, so the code
 * of a whole program is the line's (a wide case ends with DB 255, so that a
 * line of no code or of zeros still leaves a file).  An expression means
 * what it means read from left to right in 16 bits, parentheses first, a
 * division or MOD on 16 bits without a sign; one by 0 has no certain
 * meaning, nor has a value that does not fit its field.  The expressions are
 * worked out exactly here, which 16 bits then read alike, and a division
 * takes their low 16 bits.
 */

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "z80_forms.h"

using namespace fx;

namespace {

constexpr long long ORIGIN = 0x8000;

/* What a part of an expression means: its exact value, unless nothing certain is known. */
struct meaning {
    long long value;
    bool certain;
};

/* The shapes of the bounded run, which the wide run takes all of. */
const char *const BOUNDED_SHAPES[] = {
    "DW e",         "DB e",      "LD A,e",      "LD HL,e",     "LD BC,e",    "LD SP,e",
    "CP e",         "XOR e",     "LD A,(IX+e)", "LD (IY+e),A", "INC (IX+e)", "SET e,(IY+e)",
    "BIT e,(IX+e)", "JR e",      "DJNZ e",      "IM e",        "RST e",      "JP (IX)",
    "JP (HL)",      "EX AF,AF'", "EX (SP),IX",  "LD SP,HL",    "OUT (C),A",  "RET NZ",
};

/* Lines outside the table's shapes: their code, or none where no target may take them. */
struct fixed_line {
    const char *name;
    bytes tokens;
    bytes code;
    const char *shown; /* as z80-unknown-coff-objdump shows it; "" for data */
    bool wide_only;
};

/* clang-format off */
const std::vector<fixed_line> &fixed_lines() {
    static const std::vector<fixed_line> all = {
        {"LD A,(IX)", join({mn::LD, op::A, COMMA, LPAREN, op::IX, RPAREN}), {0xDD, 0x7E, 0x00}, "ld a,(ix+0)", false},
        {"SET 0,(IY)", join({mn::SET, dec(0), COMMA, LPAREN, op::IY, RPAREN}), {0xFD, 0xCB, 0x00, 0xC6}, "set 0,(iy+0)", false},
        {"INC (IX)", join({mn::INC, LPAREN, op::IX, RPAREN}), {0xDD, 0x34, 0x00}, "inc (ix+0)", false},
        {"JP M,$", join({mn::JP, op::M, COMMA, op::HERE}), {0xFA, 0x00, 0x80}, "jp m,0x8000", false},
        {"DB \"AB\"", join({mn::DB, str("AB")}), {0x41, 0x42}, "", false},
        {"DB \"A\\\\n\"", join({mn::DB, str("A\\n")}), {0x41, 0x5C, 0x6E}, "", false},
        {"DB bytes from 0x80", join({mn::DB, str("\x80\xFF\x01")}), {0x80, 0xFF, 0x01}, "", false},
        {"LD A,\"a\"", join({mn::LD, op::A, COMMA, str("a")}), {0x3E, 0x61}, "ld a,0x61", false},
        {"LD A,(IX-0 OR 1)", join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, dec(0), op::OR, dec(1), RPAREN}), {}, "", false},
        {"LD HL,\"ab\"", join({mn::LD, op::HL, COMMA, str("ab")}), {}, "", false},
        {"DW \"AB\"", join({mn::DW, str("AB")}), {}, "", false},
        {"DB \"AB\" unclosed", join({mn::DB, unclosed_str("AB")}), {0x41, 0x42}, "", false},
        {"DM \"AB\"", join({mn::DM, str("AB")}), {0x41, 0x42}, "", true},
        {"DEFM \"A;B\"", join({mn::DEFM, str("A;B")}), {0x41, 0x3B, 0x42}, "", true},
        {"DEFB \"A\",1", join({mn::DEFB, str("A"), COMMA, dec(1)}), {0x41, 0x01}, "", true},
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
    bool wide;
    /* The kinds of token of the field being made, for the count of what was made. */
    std::set<std::string> kinds;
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

    /* A character constant: one byte that a string may hold, its code its value. */
    meaning character(bytes &out) {
        kinds.insert("char");
        unsigned char c = static_cast<unsigned char>(0x20 + below(0x5F));
        if (c == '"')
            c = '\\';
        out = join({out, str(std::string(1, static_cast<char>(c)))});
        return {c, true};
    }

    meaning primary(bytes &out, unsigned depth) {
        if (wide && chance(15))
            return character(out);
        unsigned pick = below(depth > 2 ? 3 : 8);
        if (pick == 0 || pick == 3) {
            unsigned v = number_value();
            unsigned base = below(3);
            static const char *const bases[] = {"decimal", "hex", "binary"};
            kinds.insert(bases[base]);
            out = join({out, number_in_base(base, v)});
            return {v, true};
        }
        if (pick == 1 || pick == 4) {
            unsigned s = names.empty() || chance(40) ? new_symbol() : below(names.size());
            kinds.insert("symbol");
            out = join({out, sym(s)});
            return values[s];
        }
        if (pick == 2) {
            kinds.insert("$");
            out = join({out, op::HERE});
            return {ORIGIN, true};
        }
        if (pick == 5 || pick == 6) {
            kinds.insert(pick == 5 ? "unary-" : "unary+");
            out = join({out, pick == 5 ? MINUS : PLUS});
            meaning m = primary(out, depth + 1);
            return {pick == 5 ? -m.value : m.value, m.certain};
        }
        kinds.insert("()");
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
        static const char *const names[] = {"+", "-", "*", "/", "MOD", "AND", "OR", "XOR"};
        if (op == 7 && chance(50)) {
            kinds.insert("^");
            return CARET;
        }
        kinds.insert(names[op]);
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

/* A jump's target: a symbol of an address near, $ and a distance, or any expression. */
meaning target(generator &g, bytes &out) {
    unsigned way = g.below(10);
    if (way < 3) {
        unsigned s = g.new_symbol();
        unsigned k = g.below(140);
        g.values[s] = {ORIGIN + k, true};
        g.definitions[s] = join({mn::EQU, hex(ORIGIN + k)});
        g.kinds.insert("symbol");
        out = join({out, sym(s)});
        return g.values[s];
    }
    if (way < 7) {
        unsigned k = g.below(140);
        bool minus = g.chance(30);
        g.kinds.insert("$");
        out = join({out, op::HERE, minus ? MINUS : PLUS, g.number(k)});
        return {ORIGIN + (minus ? -static_cast<long long>(k) : k), true};
    }
    return g.expression(out, 0);
}

/* A bit number: mostly a number that fits, in the wide run also any expression. */
meaning bit_number(generator &g, bytes &out) {
    if (g.wide && g.chance(40))
        return g.expression(out, 0);
    unsigned v = g.below(8);
    g.kinds.insert("decimal");
    out = join({out, dec(v)});
    return {v, true};
}

/* A size of DS: an expression of a value small enough to write, else a small number. */
meaning size(generator &g, bytes &out) {
    for (unsigned tries = 0; tries < 20; ++tries) {
        bytes tokens;
        g.kinds.clear();
        meaning m = g.expression(tokens, 0);
        if (m.certain && (m.value & 0xFFFF) < 1024) {
            out = join({out, tokens});
            return m;
        }
    }
    g.kinds = {"decimal"};
    unsigned v = g.below(64);
    out = join({out, dec(v)});
    return {v, true};
}

const char *field_name(z80::field f) {
    static const char *const names[] = {"word", "byte",    "port", "displacement", "relative",
                                        "mode", "restart", "bit",  "size",         "fill"};
    return names[static_cast<unsigned>(f)];
}

meaning field_value(generator &g, z80::field f, bool in_parentheses, bytes &out) {
    switch (f) {
    case z80::field::displacement:
        return displacement(g, out);
    case z80::field::relative:
        return target(g, out);
    case z80::field::bit:
        return bit_number(g, out);
    case z80::field::size:
        return size(g, out);
    default:
        break;
    }
    bytes tokens;
    meaning m = g.expression(tokens, 0);
    /* An operand in parentheses as a whole is memory, another instruction: made a sum. */
    if (!in_parentheses && tokens.front() == LPAREN[0] && tokens.back() == RPAREN[0])
        tokens = join({tokens, PLUS, dec(0)});
    out = join({out, tokens});
    return m;
}

struct made_case {
    std::string form_name;
    bytes file;
    std::string meant; /* the code in hex, or "named" */
    std::string kinds; /* "field:kind" of each kind of token in each field */
};

/* A shape of the wide run: mostly one with an expression, which is where the faults lie. */
const z80::shape &wide_shape(generator &g) {
    static const std::vector<const z80::shape *> with_fields = [] {
        std::vector<const z80::shape *> all;
        for (const z80::shape &s : z80::shapes())
            if (!s.fields.empty())
                all.push_back(&s);
        return all;
    }();
    if (g.chance(75))
        return *with_fields[g.below(with_fields.size())];
    return z80::shapes()[g.below(z80::shapes().size())];
}

struct line_made {
    std::string name;
    bytes statement;
    bytes code;
    bool certain;
    std::string kinds;
};

/*
 * Puts the first register in parentheses of the part, (HL) or (C), in two
 * pairs: ((HL)) is no operand of any instruction, which qm2asm must name.
 */
bool doubled_register(bytes &part) {
    for (std::size_t i = 0; i + 2 < part.size(); ++i)
        if (part[i] == LPAREN[0] && part[i + 2] == RPAREN[0] && part[i + 1] != op::IX[0] &&
            part[i + 1] != op::IY[0]) {
            part.insert(part.begin() + static_cast<std::ptrdiff_t>(i + 3), RPAREN[0]);
            part.insert(part.begin() + static_cast<std::ptrdiff_t>(i), LPAREN[0]);
            return true;
        }
    return false;
}

/*
 * Puts a unary plus before the first register or condition of the part
 * after `from`: +B, (+HL) or RET +Z is no operand of any instruction either.
 */
bool signed_register(bytes &part, std::size_t from) {
    for (std::size_t i = from; i < part.size(); ++i)
        if (part[i] >= op::A[0] && part[i] <= op::M[0]) {
            part.insert(part.begin() + static_cast<std::ptrdiff_t>(i), PLUS[0]);
            return true;
        }
    return false;
}

/* SUB, AND, XOR, OR and CP, which take A before their one operand too: XOR A,5 is XOR 5. */
bool takes_one_operand(unsigned char mnemonic) {
    for (const bytes &m : {mn::SUB, mn::AND, mn::XOR, mn::OR, mn::CP})
        if (mnemonic == m[0])
            return true;
    return false;
}

/* ADD A, ADC A, and SBC A, which mean the same with one operand: ADD 5 is ADD A,5. */
bool adds_to_a(const bytes &first_part) {
    if (first_part.size() < 3 || first_part[1] != op::A[0] || first_part[2] != COMMA[0])
        return false;
    for (const bytes &m : {mn::ADD, mn::ADC, mn::SBC})
        if (first_part[0] == m[0])
            return true;
    return false;
}

/*
 * The shape made no instruction, some of the time: a register in two pairs
 * of parentheses or with a sign, or a number after the operands, NOP 5 or
 * LD A,B,5, which some assemblers drop unsaid.  What is added to the name.
 */
std::string made_no_instruction(generator &g, const z80::shape &s, std::vector<bytes> &parts) {
    if (!g.wide || !g.chance(8))
        return "";
    const unsigned way = g.below(3);
    if (way == 0 && std::any_of(parts.begin(), parts.end(), doubled_register))
        return " in two pairs";
    /* The first part starts with the mnemonic, whose code may be a register's. */
    for (std::size_t n = 0; way == 1 && n < parts.size(); ++n)
        if (signed_register(parts[n], n == 0 ? 1 : 0))
            return " with a sign";
    if (way != 2 || s.data || takes_one_operand(parts[0][0]))
        return "";
    const bool operands = !s.fields.empty() || parts[0].size() > 1;
    parts.back() = join({parts.back(), operands ? COMMA : bytes{}, dec(5)});
    return " and 5";
}

line_made shape_line(generator &g) {
    const z80::shape &s =
        g.wide ? wide_shape(g)
               : z80::shape_named(
                     BOUNDED_SHAPES[g.below(sizeof BOUNDED_SHAPES / sizeof *BOUNDED_SHAPES)]);
    std::vector<bytes> parts = s.parts;
    std::string no_instruction = made_no_instruction(g, s, parts);
    std::string name = s.name + no_instruction;
    if (no_instruction.empty() && g.wide && takes_one_operand(parts[0][0]) && g.chance(10)) {
        parts[0].insert(parts[0].begin() + 1, {op::A[0], COMMA[0]});
        name = s.name + " after A,";
    } else if (no_instruction.empty() && g.wide && adds_to_a(parts[0]) && g.chance(10)) {
        parts[0].erase(parts[0].begin() + 1, parts[0].begin() + 3);
        name = s.name + " without A,";
    }
    line_made l{name, parts[0], {}, no_instruction.empty(), ""};
    std::vector<long long> values;
    for (std::size_t n = 0; n < s.fields.size(); ++n) {
        g.kinds.clear();
        bool in_parentheses = !parts[n].empty() && parts[n].back() == LPAREN[0];
        meaning m = field_value(g, s.fields[n], in_parentheses, l.statement);
        l.statement = join({l.statement, parts[n + 1]});
        values.push_back(m.value);
        l.certain = l.certain && m.certain;
        for (const std::string &k : g.kinds)
            l.kinds += std::string(l.kinds.empty() ? "" : " ") + field_name(s.fields[n]) + ":" + k;
    }
    l.certain = l.certain && z80::encode(s, values, ORIGIN, l.code);
    /* A second item of DW, where $ is still the statement's address. */
    if (s.name == "DW e" && l.certain && g.chance(20)) {
        l.statement = join({l.statement, COMMA, op::HERE});
        l.code = join({l.code, value16(ORIGIN)});
        l.name += ",$";
    }
    return l;
}

line_made other_line(generator &g) {
    if (g.wide && g.chance(30)) {
        unsigned s = g.new_symbol();
        return {"GLOBAL K", join({mn::GLOBAL, sym(s)}), {}, true, ""};
    }
    std::vector<const fixed_line *> lines;
    for (const fixed_line &l : fixed_lines())
        if (g.wide || !l.wide_only)
            lines.push_back(&l);
    const fixed_line &l = *lines[g.below(lines.size())];
    return {l.name, l.tokens, l.code, !l.code.empty(), ""};
}

made_case make_case(unsigned seed, bool wide) {
    generator g{std::mt19937(seed), wide, {}, {}, {}, {}, {}};
    line_made l = g.chance(10) ? other_line(g) : shape_line(g);
    source_file program;
    program.line({mn::ORG, hex(ORIGIN)});
    for (std::size_t i = 0; i < g.names.size(); ++i)
        if (g.defined_before[i])
            program.label(static_cast<unsigned>(i), {g.definitions[i]});
    program.line({l.statement});
    for (std::size_t i = 0; i < g.names.size(); ++i)
        if (!g.defined_before[i])
            program.label(static_cast<unsigned>(i), {g.definitions[i]});
    if (wide) {
        program.line({mn::DB, dec(255)});
        l.code.push_back(0xFF);
    }
    program.line({mn::END}).end_of_lines();
    for (const std::string &n : g.names)
        program.symbol(n);
    return {l.name, program.file(), l.certain ? z80::hex_of(l.code) : "named", l.kinds};
}

/* The table of encodings, one "code<TAB>disassembly" line a row, row N's code at address 16*N. */
int write_table(const std::string &path) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return 1;
    unsigned here = 0;
    for (const z80::shape &s : z80::shapes()) {
        std::vector<long long> values;
        for (z80::field f : s.fields)
            values.push_back(z80::sample(f, here));
        bytes code;
        z80::encode(s, values, here, code);
        std::fprintf(out, "%s\t%s\n", z80::hex_of(code).c_str(), z80::shown(s, here).c_str());
        here += 16;
    }
    for (const fixed_line &l : fixed_lines())
        std::fprintf(out, "%s\t%s\n", z80::hex_of(l.code).c_str(), l.shown);
    return std::fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "table")
        return write_table(argv[2]);
    bool wide = argc == 5 && std::string(argv[4]) == "wide";
    if (argc != 4 && !wide) {
        std::fputs("usage: make_differential SEED COUNT DIR [wide] | table FILE\n", stderr);
        return 2;
    }
    unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    unsigned count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::string dir = argv[3];
    std::FILE *cases = std::fopen((dir + "/cases.tsv").c_str(), "w");
    if (cases == nullptr)
        return 1;
    for (unsigned n = 0; n < count; ++n) {
        made_case c = make_case(seed + n, wide);
        if (!write_file(dir + "/" + std::to_string(n) + ".qm", c.file))
            return 1;
        std::fprintf(cases, "%u\t%u\t%s\t%s\t%s\n", n, seed + n, c.meant.c_str(),
                     c.form_name.c_str(), c.kinds.c_str());
    }
    return std::fclose(cases) == 0 ? 0 : 1;
}
