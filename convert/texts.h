#ifndef QM2TXT_CONVERT_TEXTS_H
#define QM2TXT_CONVERT_TEXTS_H

/*
 * The texts that a converted line is made of besides its names: the
 * keywords' texts, the file's own bytes as a terminal may show them, and
 * strings, in data and as values.
 */

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/line.h"

std::string_view mnemonic_view(unsigned code);
std::string_view operand_view(unsigned code);

/* 0xNN. */
std::string hex_byte(unsigned c);

/* Appends bytes from the file, with those that a terminal or an assembler would act on as \xNN. */
void append_shown(const char *bytes, std::size_t count, line_text &out);
std::string shown(std::string_view bytes);

/* The characters in double quotes. */
std::string quoted(std::string_view chars);

/* Whether a string may hold the byte as it stands: a printable character but the backslash. */
bool is_plain(unsigned c);

/* The string's characters in the image, without the closing quote; says so if it has none. */
std::string_view string_chars(line &l, const token &s);

/* The characters of a string in DB, DEFB, DM or DEFM, as every target reads them. */
void append_data_string(std::string_view chars, line_text &out);

/* A string in an instruction or an expression: one character is its code, as GNU as needs. */
std::string value_string(line &l, std::string_view chars);

#endif
