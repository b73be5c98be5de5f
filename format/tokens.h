#ifndef QM2TXT_FORMAT_TOKENS_H
#define QM2TXT_FORMAT_TOKENS_H

#include <cstddef>

/*
 * A qelmar2 tokenised source file is the byte FILE_MAGIC followed by one
 * record per source line, the byte END_OF_LINES, and the symbol table.
 *
 * Record: a length byte, whose bit 7 is LABEL_FLAG and whose bits 0-6 count
 * the bytes that follow in the record; if LABEL_FLAG is set, a two-byte label
 * index comes first; the rest are tokens, each followed by its operand bytes.
 *
 * A length byte 0xFF would be the end marker, so a labelled record holds at
 * most 126 bytes.
 *
 * Tokens: 0x00 and 0x12-0x7F, other than TOK_STRING, mean nothing;
 * TOK_COMMENT takes the rest of the record as raw text; 0x02-0x11 are the
 * operators of operator_chars, two values each; TOK_STRING runs up to and
 * including the next 0x22; TOK_DECIMAL, TOK_HEX and TOK_BINARY take a two-byte
 * value.  Every other byte from 0x80 is a keyword: the first of a statement is
 * a mnemonic (mnemonic_table), the later ones are operands (operand_table),
 * and there TOK_SYMBOL takes a two-byte symbol index.
 *
 * Symbol entry: 8 bytes, entry i at 8 * i from the table's start; a name of up
 * to six characters in bits 0-6 of each byte, ended early by a byte whose
 * bits 0-6 are zero; the last two bytes are not part of the name.
 *
 * Two-byte values are unsigned and little-endian.
 */

constexpr unsigned char FILE_MAGIC = 0xFD;
constexpr unsigned char END_OF_LINES = 0xFF;
constexpr unsigned char LABEL_FLAG = 0x80;
constexpr unsigned char RECORD_LENGTH_MASK = 0x7F;

constexpr unsigned char TOK_COMMENT = 0x01;
constexpr unsigned char TOK_OPERATOR_FIRST = 0x02;
constexpr unsigned char TOK_OPERATOR_LAST = 0x11;
constexpr unsigned char TOK_STRING = 0x22;
constexpr unsigned char TOK_KEYWORD_FIRST = 0x80;
constexpr unsigned char TOK_SYMBOL = 0xC0;
constexpr unsigned char TOK_DECIMAL = 0xE0;
constexpr unsigned char TOK_HEX = 0xE1;
constexpr unsigned char TOK_BINARY = 0xE2;

/*
 * The keywords that a writer tests for.  The same value names a mnemonic in
 * the first keyword's place and an operand after it: 0x8E is EX or IY.
 */
constexpr unsigned char MN_LD = 0x80;
constexpr unsigned char MN_JR = 0x81;
constexpr unsigned char MN_DJNZ = 0x82;
constexpr unsigned char MN_JP = 0x85;
constexpr unsigned char MN_RST = 0x8A;
constexpr unsigned char MN_IN = 0x8B;
constexpr unsigned char MN_OUT = 0x8C;
constexpr unsigned char MN_IM = 0x8D;
constexpr unsigned char MN_EX = 0x8E;
constexpr unsigned char MN_ADD = 0x8F; /* ADD, ADC, SUB, SBC, AND, XOR, OR, CP, in this order */
constexpr unsigned char MN_ADC = 0x90;
constexpr unsigned char MN_SUB = 0x91;
constexpr unsigned char MN_SBC = 0x92;
constexpr unsigned char MN_AND = 0x93;
constexpr unsigned char MN_CP = 0x96;
constexpr unsigned char MN_SHIFT = 0x9D; /* "???": the table's own text, between SRA and SRL */
constexpr unsigned char MN_BIT = 0x9F;   /* BIT, RES, SET, in this order */
constexpr unsigned char MN_SET = 0xA1;
constexpr unsigned char MN_ORG = 0xC4;
constexpr unsigned char MN_EQU = 0xC5;
constexpr unsigned char MN_END = 0xC6;
constexpr unsigned char MN_DB = 0xC7;
constexpr unsigned char MN_DW = 0xC8;
constexpr unsigned char MN_DS = 0xC9;
constexpr unsigned char MN_DM = 0xCA;
constexpr unsigned char MN_DEFB = 0xCB;
constexpr unsigned char MN_DEFW = 0xCC;
constexpr unsigned char MN_DEFS = 0xCD;
constexpr unsigned char MN_DEFM = 0xCE;
constexpr unsigned char MN_GLOBAL = 0xCF;
constexpr unsigned char MN_INCLUDE = 0xD0;

constexpr unsigned char OP_A = 0x80; /* A, B, C, D, E, H, L: the 8-bit registers of an operand */
constexpr unsigned char OP_C = 0x82;
constexpr unsigned char OP_L = 0x86;
constexpr unsigned char OP_HL = 0x8B;
constexpr unsigned char OP_IX = 0x8D;
constexpr unsigned char OP_IY = 0x8E;
constexpr unsigned char OP_AF = 0x8F;
constexpr unsigned char OP_HERE = 0x98; /* "$" */
constexpr unsigned char OP_AND = 0x99;  /* AND, XOR, OR and MOD, in this order */
constexpr unsigned char OP_MOD = 0x9C;

/* A byte that means nothing, which qelmar2 leaves after AF in EX AF,AF'. */
constexpr unsigned char TOK_APOSTROPHE = 0x27;

constexpr std::size_t SYMBOL_ENTRY_SIZE = 8;
constexpr std::size_t SYMBOL_NAME_SIZE = 6;

constexpr std::size_t OPERATOR_COUNT = 8;
constexpr std::size_t MNEMONIC_COUNT = 81;
constexpr std::size_t OPERAND_COUNT = 29;

extern const char operator_chars[OPERATOR_COUNT + 1];
extern const char *const mnemonic_table[MNEMONIC_COUNT];
extern const char *const operand_table[OPERAND_COUNT];

/* Written for a keyword value that has no text in the table of its position. */
extern const char UNDEFINED_KEYWORD[];

inline bool has_mnemonic_text(unsigned token) {
    return token - TOK_KEYWORD_FIRST < MNEMONIC_COUNT;
}

inline bool has_operand_text(unsigned token) {
    return token - TOK_KEYWORD_FIRST < OPERAND_COUNT;
}

inline const char *mnemonic_text(unsigned token) {
    return has_mnemonic_text(token) ? mnemonic_table[token - TOK_KEYWORD_FIRST] : UNDEFINED_KEYWORD;
}

inline const char *operand_text(unsigned token) {
    return has_operand_text(token) ? operand_table[token - TOK_KEYWORD_FIRST] : UNDEFINED_KEYWORD;
}

inline char operator_char(unsigned token) {
    return operator_chars[(token >> 1) - 1];
}

#endif
