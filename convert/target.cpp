#include "convert/target.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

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

/*
 * Bindings, higher first.  pasmo: * / MOD, then + -, then AND, then OR XOR.
 * z80asm: * / %, then + -, then &, ^, |, as in C; its MOD and % assemble to
 * wrong code, so MOD by a power of two is written as a mask, "&".  GNU as:
 * * / %, then & ^ | alike, then + -.
 */
target pasmo() {
    target t;
    t.name = "pasmo";
    t.title = "pasmo";
    t.package = "pasmo";
    t.assemble = R"(pasmo "$1" "$2")";
    t.operators = {
        {binary_op::plus, "+", 8},          {binary_op::minus, "-", 8},
        {binary_op::times, "*", 10},        {binary_op::divide, "/", 10},
        {binary_op::caret, " XOR ", 2},     {binary_op::word_and, " AND ", 4},
        {binary_op::word_xor, " XOR ", 2},  {binary_op::word_or, " OR ", 2},
        {binary_op::word_mod, " MOD ", 10},
    };
    t.shift = "SLL";
    t.paren_first_is_memory = true;
    t.minus_negates_the_rest = true;
    t.index_minus_groups_the_rest = true;
    /* pasmo refuses LD (IY-((0 AND 95)-40)),H: "Offset out of range". */
    t.index_term_without_sign = true;
    t.divides_without_sign = true;
    t.needs_mode_and_restart_known = true;
    /*
     * LD HL,X / X: EQU LBL / LBL: NOP is 21 00 00: a use before the EQU reads
     * the value of the first pass, and a chain of such EQUs is read wrong from
     * the second link.  DS L2-L1 before L2: "Symbol 'L2' is undefined".
     */
    t.equ_of_later_symbols_misread = true;
    t.space_of_later_symbols_refused = true;
    /*
     * SZ: EQU L2-L1 / DS SZ / JR L3 / L3: / L1: NOP / L2: NOP is 00 18 FF 00
     * 00: the first pass sizes DS as 0, and JR reaches L3 where that pass put
     * it.  With the EQU after DS: "Symbol 'SZ' is undefined".
     */
    t.space_sized_where_it_stands = true;
    t.name_first = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.@";
    t.name_rest = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.$?@";
    t.reserved = pasmo_reserved;
    return make_target(t);
}

target z80asm() {
    target t;
    t.name = "z80asm";
    t.title = "z80asm";
    t.package = "z80asm";
    t.assemble = R"(z80asm -o "$2" "$1")";
    t.operators = {
        {binary_op::plus, "+", 8},          {binary_op::minus, "-", 8},
        {binary_op::times, "*", 10},        {binary_op::divide, "/", 10},
        {binary_op::caret, "^", 4},         {binary_op::word_and, "&", 6},
        {binary_op::word_xor, "^", 4},      {binary_op::word_or, "|", 2},
        {binary_op::word_mod, nullptr, 10},
    };
    t.shift = "SLI";
    /* z80asm refuses IN (C) ("parse error") and assembles IN F,(C) to ED 70. */
    t.in_to_flags = "F,(C)";
    t.has_out_zero = true;
    t.has_dm = true;
    t.divides_by_later_symbols_as_zero = true;
    t.needs_mode_and_restart_known = true;
    /*
     * X: EQU LBL before LBL is 0 wherever X is used; DS L2-L1 before L2:
     * "using undefined label L2"; NOP / ORG $+4 / NOP is 00 00, with no gap.
     */
    t.equ_of_later_symbols_misread = true;
    t.space_of_later_symbols_refused = true;
    /* SZ: EQU L2-L1 / DS SZ / L1: NOP / L2: NOP: "using undefined label SZ", the EQU before
     * or after. */
    t.space_sized_where_it_stands = true;
    t.org_gap_left_out = true;
    t.name_first = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.";
    t.name_rest = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    t.reserved = z80asm_reserved;
    return make_target(t);
}

/* GNU as places ORG as an offset in its section: objcopy's binary starts at address 0. */
target gnu_as() {
    target t;
    t.name = "gnu-as";
    t.title = "GNU as";
    t.package = "binutils-z80";
    t.assemble = R"(z80-unknown-coff-as -march=z80+sli -o "$2.o" "$1" && )"
                 R"(z80-unknown-coff-ld -o "$2.elf" "$2.o" && )"
                 R"(z80-unknown-coff-objcopy -O binary "$2.elf" "$2.raw" && )"
                 R"(tail -c +$(($3 + 1)) "$2.raw" > "$2")";
    t.operators = {
        {binary_op::plus, "+", 8},        {binary_op::minus, "-", 8},
        {binary_op::times, "*", 10},      {binary_op::divide, "/", 10},
        {binary_op::caret, "^", 9},       {binary_op::word_and, "&", 9},
        {binary_op::word_xor, "^", 9},    {binary_op::word_or, "|", 9},
        {binary_op::word_mod, " % ", 10},
    };
    t.shift = "SLL";
    t.shift_option = "-march=z80+sli";
    /* DS L2-L1,L2-L1 and DS L2-L1,K before K: EQU 7: "unsupported variable size or fill value". */
    t.fill_of_later_space_refused = true;
    /* GNU as warns "undocumented instruction" of both, and assembles them; IN F,(C) it refuses. */
    t.in_to_flags = "(C)";
    t.has_out_zero = true;
    t.has_global = true;
    t.here_is_the_items_address = true;
    t.here_only_added = true;
    /* GNU as refuses L*1, L % 2, L&255, -L and 5-L ("invalid operands", "can't resolve"). */
    t.labels_only_in_sums = true;
    t.relative_jumps_to_labels_only = true;
    /*
     * DS L2-L1 before L2: "Infinite loop encountered whilst attempting to
     * compute the addresses of symbols"; ORG $8010 then ORG $8004: "attempt
     * to move .org backwards".
     */
    t.space_of_later_symbols_refused = true;
    t.org_backwards_refused = true;
    /* GNU as refuses JR Z,($) and JR C,(77+$), which pasmo and z80asm read as JR Z,$. */
    t.jump_in_parentheses_is_memory = true;
    t.name_first = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.";
    t.name_rest = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.$";
    t.reserved = gnu_as_reserved;
    return make_target(t);
}

std::string upper_word(const char *word) {
    std::string upper;
    for (; *word != '\0'; ++word)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*word)));
    return upper;
}

} // namespace

target make_target(target t) {
    for (const operator_row &row : t.operators) {
        t.spelling_by_op[static_cast<std::size_t>(row.op)] = row.spelling;
        t.binding_by_op[static_cast<std::size_t>(row.op)] = row.binding;
    }
    for (const char *const *r = t.reserved; r != nullptr && *r != nullptr; ++r)
        t.reserved_upper.insert(upper_word(*r));
    return t;
}

const std::vector<target> &targets() {
    static const std::vector<target> table = {pasmo(), z80asm(), gnu_as()};
    return table;
}

const char *qm2asm_usage() {
    static const std::string usage = [] {
        std::string text = "usage: qm2asm ";
        for (const target &t : targets())
            text += std::string(t.name) + "|";
        return text + CODE_FORM.name + " [--verify] [file | -d DIR FILE...]";
    }();
    return usage.c_str();
}

const char *qm2asm_help() {
    static const std::string help = [] {
        std::size_t width = 0;
        for (const target &t : targets())
            width = std::max(width, std::strlen(t.name) + 2);
        std::string text =
            std::string(qm2asm_usage()) +
            "\n"
            "Writes qelmar2 tokenised Z80 source files as source for an assembler, or\n"
            "as the code itself.\n"
            "\n"
            "  qm2asm ASSEMBLER [file]          the source on standard output; without a\n"
            "                                   file, or for -, standard input's\n"
            "  qm2asm ASSEMBLER -d DIR FILE...  each FILE's source as DIR/NAME.asm,\n"
            "                                   its INCLUDEs of the other FILEs too; DIR\n"
            "                                   is made with its parents, and a FILE that\n"
            "                                   is not a qelmar2 file is skipped\n"
            "  qm2asm ASSEMBLER --verify ...    as above, then assembles what was written\n"
            "                                   with the ASSEMBLER and names each line\n"
            "                                   whose code is not the code it means\n"
            "  qm2asm " +
            CODE_FORM.name +
            " [file]                the program's code on standard output, from\n"
            "                                   its first ORG, gaps filled with zeros\n"
            "  qm2asm " +
            CODE_FORM.name +
            " -d DIR FILE...        DIR/NAME.bin for each FILE that no other\n"
            "                                   FILE includes\n"
            "  qm2asm -h | --help | --version   this help, or the version; -- ends the\n"
            "                                   options, so that a FILE may start with -\n"
            "  qm2asm --list-targets            each ASSEMBLER on a line: its name, title,\n"
            "                                   Debian package, commands, shift option\n"
            "                                   and \"source\"; then " +
            CODE_FORM.name +
            "'s, ending in \"code\"\n"
            "\n"
            "ASSEMBLER is one of:\n";
        for (const target &t : targets())
            text += "  " + std::string(t.name) + std::string(width - std::strlen(t.name), ' ') +
                    t.title + "\n";
        return text +
               "\n"
               "Lines that do not carry over for certain are named on standard error as\n"
               "FILE:LINE: warning: (a doubt to read) or FILE:LINE: error: (the assembler\n"
               "stops there), LINE counting the lines written; " +
               CODE_FORM.name +
               " names the lines of the\n"
               "tokenised file, and writes no code for a program with an error.\n"
               "Exit status: 0 every line certain, 2 some lines named, 1 a file refused, no\n"
               "file converted, an output failed, or --verify found a line whose code\n"
               "differs or could not run the assembler.\n";
    }();
    return help.c_str();
}

const char *qm2asm_target_list() {
    static const std::string list = [] {
        std::string text;
        for (const target &t : targets())
            text += std::string(t.name) + "\t" + t.title + "\t" + t.package + "\t" + t.assemble +
                    "\t" + (t.shift_option != nullptr ? t.shift_option : "") + "\tsource\n";
        return text + CODE_FORM.name + "\t" + CODE_FORM.title + "\t\t\t\tcode\n";
    }();
    return list.c_str();
}

const target *find_target(const char *name) {
    for (const target &t : targets())
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

std::size_t count_where(bool target::*fact, bool holds) {
    std::size_t count = 0;
    for (const target &t : targets())
        count += t.*fact == holds ? 1 : 0;
    return count;
}

std::string titles_where(bool target::*fact, bool holds) {
    std::string text;
    std::size_t left = count_where(fact, holds);
    for (const target &t : targets()) {
        if (t.*fact != holds)
            continue;
        text += t.title;
        --left;
        text += left > 1 ? ", " : left == 1 ? " and " : "";
    }
    return text;
}

bool is_reserved(const target &t, const char *word) {
    return t.reserved_upper.count(upper_word(word)) != 0;
}
