#include "listing/listing.h"

#include <iterator>

#include "format/stream.h"
#include "format/tokens.h"

namespace {

/* Values up to 0xFF take the byte form, larger ones the word form. */
bool is_word(unsigned value) {
    return value > 0xFF;
}

void write_decimal(unsigned value, std::FILE *out) {
    char digits[5]; /* 65535 */
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        put_char(static_cast<unsigned>(digits[--n]), out);
}

void write_hex(unsigned value, std::FILE *out) {
    put_char('$', out);
    for (int shift = is_word(value) ? 12 : 4; shift >= 0; shift -= 4)
        put_char(static_cast<unsigned>(HEX_DIGITS[value >> shift & 0xF]), out);
}

void write_binary(unsigned value, std::FILE *out) {
    put_char('%', out);
    for (int bit = is_word(value) ? 15 : 7; bit >= 0; --bit)
        put_char('0' + (value >> bit & 1), out);
}

using number_writer = void (*)(unsigned value, std::FILE *out);

/* Indexed by the number token minus TOK_DECIMAL. */
const number_writer number_writers[] = {write_decimal, write_hex, write_binary};
static_assert(std::size(number_writers) == TOK_BINARY - TOK_DECIMAL + 1,
              "one writer per number token");

} // namespace

void write_number(unsigned token, std::uint16_t value, std::FILE *out) {
    number_writers[token - TOK_DECIMAL](value, out);
}
