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

inline const char *mnemonic_text(unsigned token) {
    unsigned i = token - TOK_KEYWORD_FIRST;
    return i < MNEMONIC_COUNT ? mnemonic_table[i] : UNDEFINED_KEYWORD;
}

inline const char *operand_text(unsigned token) {
    unsigned i = token - TOK_KEYWORD_FIRST;
    return i < OPERAND_COUNT ? operand_table[i] : UNDEFINED_KEYWORD;
}

inline char operator_char(unsigned token) {
    return operator_chars[(token >> 1) - 1];
}

#endif
