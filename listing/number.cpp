#include "listing/listing.h"

#include <iterator>

#include "format/stream.h"
#include "format/tokens.h"

namespace {

/* Where a number's characters go: the listing's stream, or a text. */
struct to_stream {
    std::FILE *out;
    void operator()(unsigned c) const { put_char(c, out); }
};

struct to_text {
    std::string &text;
    void operator()(unsigned c) const { text += static_cast<char>(c); }
};

/* Values up to 0xFF take the byte form, larger ones the word form. */
bool is_word(unsigned value) {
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

/* Indexed by the number token minus TOK_DECIMAL. */
template <class Put> void write_in_base(unsigned token, unsigned value, Put put) {
    using number_writer = void (*)(unsigned value, Put put);
    static const number_writer number_writers[] = {write_decimal<Put>, write_hex<Put>,
                                                   write_binary<Put>};
    static_assert(std::size(number_writers) == TOK_BINARY - TOK_DECIMAL + 1,
                  "one writer per number token");
    number_writers[token - TOK_DECIMAL](value, put);
}

} // namespace

void write_number(unsigned token, std::uint16_t value, std::FILE *out) {
    write_in_base(token, value, to_stream{out});
}

void append_number(unsigned token, std::uint16_t value, std::string &text) {
    write_in_base(token, value, to_text{text});
}
