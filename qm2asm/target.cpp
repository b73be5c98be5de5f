#include "qm2asm/target.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

/*
 * The reserved words are measured (tests/measure_reserved.py, which the test
 * command runs): each name below, as a symbol of EQU 5 defined before or after
 * its use, or as a label, in upper or lower case, was refused or read as a
 * register, a condition or a keyword in LD A,NAME, LD HL,NAME, DW NAME,
 * JP NAME, CALL NAME, LD A,(IX+NAME), XOR NAME, OR NAME, LD SP,NAME or
 * LD B,NAME.  pasmo's list also holds words of more than six characters,
 * which no qelmar2 name can be.
 */
const char *const pasmo_reserved[] = {
    "A",      "B",      "C",    "D",     "E",     "H",       "L",    "I",    "R",    "BC",
    "DE",     "HL",     "SP",   "IX",    "IY",    "AF",      "NZ",   "Z",    "NC",   "PO",
    "PE",     "P",      "M",    "IXH",   "IXL",   "IYH",     "IYL",  "LD",   "JR",   "DJNZ",
    "CALL",   "RET",    "JP",   "INC",   "DEC",   "PUSH",    "POP",  "RST",  "IN",   "OUT",
    "IM",     "EX",     "ADD",  "ADC",   "SUB",   "SBC",     "AND",  "XOR",  "OR",   "CP",
    "RLC",    "RRC",    "RL",   "RR",    "SLA",   "SRA",     "SRL",  "SLL",  "BIT",  "RES",
    "SET",    "CPD",    "CPDR", "CPI",   "CPIR",  "IND",     "INDR", "INI",  "INIR", "LDD",
    "LDDR",   "LDI",    "LDIR", "OUTD",  "OTDR",  "OUTI",    "OTIR", "NEG",  "RETI", "RETN",
    "RLD",    "RRD",    "CCF",  "CPL",   "DAA",   "DI",      "EI",   "EXX",  "HALT", "NOP",
    "RLA",    "RLCA",   "RRA",  "RRCA",  "SCF",   "ORG",     "EQU",  "END",  "DB",   "DW",
    "DS",     "DEFB",   "DEFW", "DEFS",  "DEFM",  "INCLUDE", "HIGH", "LOW",  "IF",   "ELSE",
    "ENDIF",  "MACRO",  "ENDM", "REPT",  "IRP",   "DEFL",    "NUL",  "PROC", "ENDP", "LOCAL",
    "NOT",    "SHL",    "SHR",  "EQ",    "NE",    "LT",      "GT",   "LE",   "GE",   "DEFINED",
    "INCBIN", "PUBLIC", "MOD",  "EXITM", nullptr,
};

/*
 * z80asm also reads a symbol HL, IX, IY or an index half, in any case, as the
 * register, and (BC), (DE) and (SP) at an operand's start as memory.
 */
const char *const z80asm_reserved[] = {
    "A", "B", "C",  "D",  "E",  "H",  "L",  "I",  "R",   "NZ",  "Z",   "NC",  "PO",    "PE",
    "P", "M", "BC", "DE", "SP", "HL", "IX", "IY", "IXH", "IXL", "IYH", "IYL", nullptr,
};

/*
 * GNU as reads a symbol named as a register or a pair as that register,
 * wherever it is defined (XOR B is XOR B after B: EQU 5), or refuses it;
 * "." is its location counter.
 */
const char *const gnu_as_reserved[] = {
    "A",  "B",  "C",  "D",  "E",  "H",  "L",  "I", "R",
    "BC", "DE", "HL", "SP", "IX", "IY", "AF", ".", nullptr,
};

} // namespace

/*
 * Bindings, higher first.  pasmo: * / MOD, then + -, then AND, then OR XOR.
 * z80asm: * / %, then + -, then &, ^, |, as in C; its MOD and % assemble to
 * wrong code, so MOD by a power of two is written as a mask.  GNU as: * / %,
 * then & ^ | alike, then + -.
 */
const target targets[TARGET_COUNT] = {
    {
        /* name */ "pasmo",
        /* title */ "pasmo",
        /* spelling */ {"+", "-", "*", "/", " XOR ", " AND ", " XOR ", " OR ", " MOD "},
        /* binding */ {8, 8, 10, 10, 2, 4, 2, 2, 10},
        /* mask_binding */ 0,
        /* shift */ "SLL",
        /* shift_option */ nullptr,
        /* has_dm */ false,
        /* has_global */ false,
        /* paren_first_is_memory */ true,
        /* minus_negates_the_rest */ true,
        /* index_minus_groups_the_rest */ true,
        /* here_is_the_items_address */ false,
        /* here_only_added */ false,
        /* divides_by_later_symbols_as_zero */ false,
        /* relative_jumps_to_labels_only */ false,
        /* name_first */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.@",
        /* name_rest */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.$?@",
        /* reserved */ pasmo_reserved,
    },
    {
        /* name */ "z80asm",
        /* title */ "z80asm",
        /* spelling */ {"+", "-", "*", "/", "^", "&", "^", "|", nullptr},
        /* binding */ {8, 8, 10, 10, 4, 6, 4, 2, 10},
        /* mask_binding */ 6,
        /* shift */ "SLI",
        /* shift_option */ nullptr,
        /* has_dm */ true,
        /* has_global */ false,
        /* paren_first_is_memory */ false,
        /* minus_negates_the_rest */ false,
        /* index_minus_groups_the_rest */ false,
        /* here_is_the_items_address */ false,
        /* here_only_added */ false,
        /* divides_by_later_symbols_as_zero */ true,
        /* relative_jumps_to_labels_only */ false,
        /* name_first */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.",
        /* name_rest */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        /* reserved */ z80asm_reserved,
    },
    {
        /* name */ "gnu-as",
        /* title */ "GNU as",
        /* spelling */ {"+", "-", "*", "/", "^", "&", "^", "|", " % "},
        /* binding */ {8, 8, 10, 10, 9, 9, 9, 9, 10},
        /* mask_binding */ 0,
        /* shift */ "SLL",
        /* shift_option */ "-march=z80+sli",
        /* has_dm */ false,
        /* has_global */ true,
        /* paren_first_is_memory */ false,
        /* minus_negates_the_rest */ false,
        /* index_minus_groups_the_rest */ false,
        /* here_is_the_items_address */ true,
        /* here_only_added */ true,
        /* divides_by_later_symbols_as_zero */ false,
        /* relative_jumps_to_labels_only */ true,
        /* name_first */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.",
        /* name_rest */ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.$",
        /* reserved */ gnu_as_reserved,
    },
};

const char *qm2asm_usage() {
    static const std::string usage = [] {
        std::string text = "usage: qm2asm ";
        for (std::size_t i = 0; i < TARGET_COUNT; ++i)
            text += (i > 0 ? "|" : "") + std::string(targets[i].name);
        return text + " [file | -d DIR FILE...]";
    }();
    return usage.c_str();
}

const char *qm2asm_help() {
    static const std::string help = [] {
        std::string text =
            std::string(qm2asm_usage()) +
            "\n"
            "Writes qelmar2 tokenised Z80 source files as source for an assembler.\n"
            "\n"
            "  qm2asm ASSEMBLER [file]          the source on standard output; without a\n"
            "                                   file, or for -, standard input's\n"
            "  qm2asm ASSEMBLER -d DIR FILE...  each FILE's source as DIR/NAME.asm,\n"
            "                                   its INCLUDEs of the other FILEs too; DIR\n"
            "                                   is made with its parents, and a FILE that\n"
            "                                   is not a qelmar2 file is skipped\n"
            "  qm2asm -h | --help | --version   this help, or the version; -- ends the\n"
            "                                   options, so that a FILE may start with -\n"
            "\n"
            "ASSEMBLER is one of:\n";
        for (const target &t : targets)
            text += "  " + std::string(t.name) + std::string(8 - std::strlen(t.name), ' ') +
                    t.title + "\n";
        return text + "\n"
                      "Lines that do not carry over for certain are named on standard error as\n"
                      "FILE:LINE: warning: (a doubt to read) or FILE:LINE: error: (the assembler\n"
                      "stops there), LINE counting the lines written.\n"
                      "Exit status: 0 the source written, warnings at most; 2 some lines are\n"
                      "errors; 1 a file refused, no file converted, or an output failed.\n";
    }();
    return help.c_str();
}

const target *find_target(const char *name) {
    for (const target &t : targets)
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

namespace {

std::string upper_word(const char *word) {
    std::string upper;
    for (; *word != '\0'; ++word)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*word)));
    return upper;
}

/* Each table target's reserved words in upper case, made once: every symbol is looked up. */
const std::unordered_set<std::string> &reserved_set(const target &t) {
    static const auto sets = [] {
        std::vector<std::unordered_set<std::string>> made(TARGET_COUNT);
        for (std::size_t i = 0; i < TARGET_COUNT; ++i)
            for (const char *const *r = targets[i].reserved; *r != nullptr; ++r)
                made[i].insert(upper_word(*r));
        return made;
    }();
    return sets[static_cast<std::size_t>(&t - targets)];
}

} // namespace

bool is_reserved(const target &t, const char *word) {
    return reserved_set(t).count(upper_word(word)) != 0;
}
