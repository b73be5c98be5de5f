#ifndef QM2TXT_FORMAT_NUMBER_H
#define QM2TXT_FORMAT_NUMBER_H

/*
 * The notation of a number token: decimal, "$" and hex digits, or "%" and
 * binary digits; values up to 0xFF take two hex or eight binary digits,
 * larger ones four or sixteen.  The listing and the conversion for other
 * assemblers both write numbers so.
 */

#include <cstdint>
#include <iterator>

#include "format/stream.h"
#include "format/tokens.h"

namespace number_notation {

inline bool is_word(unsigned value) {
    return value > 0xFF;
}

template <class Put> void write_decimal(unsigned value, Put put) {
    char digits[5]; /* 65535 */
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        put(static_cast<unsigned>(digits[--n]));
}

template <class Put> void write_hex(unsigned value, Put put) {
    put('$');
    for (int shift = is_word(value) ? 12 : 4; shift >= 0; shift -= 4)
        put(static_cast<unsigned>(HEX_DIGITS[value >> shift & 0xF]));
}

template <class Put> void write_binary(unsigned value, Put put) {
    put('%');
    for (int bit = is_word(value) ? 15 : 7; bit >= 0; --bit)
        put('0' + (value >> bit & 1));
}

} // namespace number_notation

/* Passes the characters of value, in the notation of the number token, to put. */
template <class Put> void put_number(unsigned token, std::uint16_t value, Put put) {
    using number_writer = void (*)(unsigned value, Put put);
    /* Indexed by the number token minus TOK_DECIMAL. */
    static const number_writer number_writers[] = {number_notation::write_decimal<Put>,
                                                   number_notation::write_hex<Put>,
                                                   number_notation::write_binary<Put>};
    static_assert(std::size(number_writers) == TOK_BINARY - TOK_DECIMAL + 1,
                  "one writer per number token");
    number_writers[token - TOK_DECIMAL](value, put);
}

#endif
