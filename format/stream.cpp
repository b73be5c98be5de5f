/*
 * Writes bytes for a terminal one at a time, so 0x1B comes out as \x1B.
 */
#include "format/stream.h"

void put_visible_char(unsigned c, std::FILE *out) {
    visible_char(c, [out](unsigned b) { put_char(b, out); });
}

void put_visible_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out) {
    for (std::size_t i = 0; i < count; ++i)
        put_visible_char(bytes[i], out);
}
