#include "format/stream.h"

void put_visible_char(unsigned c, std::FILE *out) {
    if (!acts_on_terminal(c)) {
        put_char(c, out);
        return;
    }
    put_text("\\x", out);
    put_char(static_cast<unsigned char>(HEX_DIGITS[c >> 4 & 0xF]), out);
    put_char(static_cast<unsigned char>(HEX_DIGITS[c & 0xF]), out);
}

void put_visible_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out) {
    for (std::size_t i = 0; i < count; ++i)
        put_visible_char(bytes[i], out);
}
