#ifndef QM2TXT_FORMAT_STREAM_H
#define QM2TXT_FORMAT_STREAM_H

/*
 * The output primitives of the format and the listing.  A failed write leaves
 * the stream's error flag set, and output_failed reads it.
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/unlocked_stdio.h"

inline void put_char(unsigned c, std::FILE *out) {
    unlocked_putc(c, out);
}

inline void put_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out) {
    unlocked_fwrite(bytes, count, out);
}

inline bool output_failed(std::FILE *out) {
    return unlocked_ferror(out);
}

/* The digits of a hexadecimal number and of a \xNN escape. */
inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

inline void put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        put_char(static_cast<unsigned char>(*text), out);
}

/*
 * How the bytes that come from the file (a comment's text, a string's
 * characters, a symbol's name) are written: exactly as they stand, or, for a
 * terminal, with every byte that a terminal would act on written as \xNN.
 */
enum class byte_form { exact, visible };

/* Where a listing goes: the stream, and the form of the file's own bytes in it. */
struct sink {
    std::FILE *out;
    byte_form form;
};

/* The C0 controls but TAB, DEL, and every byte from 0x80 (C1 controls and UTF-8 parts). */
inline bool acts_on_terminal(unsigned c) {
    return (c < 0x20 && c != '\t') || c >= 0x7F;
}

/*
 * Whether acts_on_terminal holds for one of the eight bytes at `bytes`, all
 * eight tested at once, for a long run of plain text.  Each byte is tested in
 * its own eight bits, its low seven bits apart from its high bit, so that no
 * sum carries into the next byte.
 */
inline bool holds_acting_byte(const char *bytes) {
    constexpr std::uint64_t ONES = 0x0101010101010101, HIGHS = ONES * 0x80, LOWS = ONES * 0x7F;
    std::uint64_t w = 0;
    std::memcpy(&w, bytes, 8);
    const std::uint64_t low = w & LOWS;
    const std::uint64_t from_space = (low + ONES * 0x60) & HIGHS;
    const std::uint64_t delete_char = (low + ONES) & HIGHS;
    const std::uint64_t tab = ~((low ^ ONES * '\t') + LOWS) & HIGHS;
    return ((w & HIGHS) | delete_char | (~from_space & ~tab & HIGHS)) != 0;
}

/* Passes c to put, or \xNN in its place where a terminal would act on it. */
template <class Put> void visible_char(unsigned c, Put put) {
    if (!acts_on_terminal(c))
        return put(c);
    put('\\');
    put('x');
    put(static_cast<unsigned char>(HEX_DIGITS[c >> 4 & 0xF]));
    put(static_cast<unsigned char>(HEX_DIGITS[c & 0xF]));
}

void put_visible_char(unsigned c, std::FILE *out);
void put_visible_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out);

inline void put_file_char(unsigned c, sink to) {
    if (to.form == byte_form::exact)
        put_char(c, to.out);
    else
        put_visible_char(c, to.out);
}

inline void put_file_bytes(const unsigned char *bytes, std::size_t count, sink to) {
    if (to.form == byte_form::exact)
        put_bytes(bytes, count, to.out);
    else
        put_visible_bytes(bytes, count, to.out);
}

#endif
