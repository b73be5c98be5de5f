/*
 * Holds the spellings of the operators and keywords, each table indexed by a token's distance from
 * its first value. Mnemonics and operands share byte values: 0x80 is LD as a statement's first
 * keyword and A after it.
 */
#include "format/tokens.h"

#include <iterator>

const char operator_chars[] = ",)(+-*/^";

/* Sixteen keywords a row, from the value at the row's start. */
// clang-format off
const char *const mnemonic_table[] = {
    /* 0x80 */ "LD",   "JR",   "DJNZ", "CALL", "RET",  "JP",   "INC",  "DEC",
               "PUSH", "POP",  "RST",  "IN",   "OUT",  "IM",   "EX",   "ADD",
    /* 0x90 */ "ADC",  "SUB",  "SBC",  "AND",  "XOR",  "OR",   "CP",   "RLC",
               "RRC",  "RL",   "RR",   "SLA",  "SRA",  "???",  "SRL",  "BIT",
    /* 0xA0 */ "RES",  "SET",  "CPD",  "CPDR", "CPI",  "CPIR", "IND",  "INDR",
               "INI",  "INIR", "LDD",  "LDDR", "LDI",  "LDIR", "OUTD", "OTDR",
    /* 0xB0 */ "OUTI", "OTIR", "NEG",  "RETI", "RETN", "RLD",  "RRD",  "CCF",
               "CPL",  "DAA",  "DI",   "EI",   "EXX",  "HALT", "NOP",  "RLA",
    /* 0xC0 */ "RLCA", "RRA",  "RRCA", "SCF",  "ORG",  "EQU",  "END",  "DB",
               "DW",   "DS",   "DM",   "DEFB", "DEFW", "DEFS", "DEFM", "GLOBAL",
    /* 0xD0 */ "INCLUDE",
};

// C stands twice, as the register at 0x81 and as the carry condition at 0x93, so the spelling
// alone does not give the token back.
const char *const operand_table[] = {
    /* 0x80 */ "A",    "B",    "C",    "D",    "E",    "H",    "L",    "I",
               "R",    "BC",   "DE",   "HL",   "SP",   "IX",   "IY",   "AF",
    /* 0x90 */ "NZ",   "Z",    "NC",   "C",    "PO",   "PE",   "P",    "M",
               "$",    "AND",  "XOR",  "OR",   "MOD",
};
// clang-format on

const char UNDEFINED_KEYWORD[] = "???";

// These stop the build when an entry is added or lost; a swap within a table passes unnoticed. The
// 1 taken off is the string's closing zero.
static_assert(sizeof operator_chars - 1 == OPERATOR_COUNT, "one character per operator pair");
static_assert(std::size(mnemonic_table) == MNEMONIC_COUNT, "mnemonics run from 0x80 to 0xD0");
static_assert(std::size(operand_table) == OPERAND_COUNT, "operands run from 0x80 to 0x9C");
