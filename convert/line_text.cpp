/*
 * Builds the digit tables once through the number notation's own writers, and enlarges text
 * buffers that run out of room.
 */
#include "convert/line_text.h"

#include <algorithm>

namespace {

byte_digits measured_digits() {
    byte_digits d{};
    for (unsigned b = 0; b < 256; ++b) {
        char written[17]; /* the sign and the digits, sixteen at most */
        std::size_t count = 0;
        const auto put = [&written, &count](unsigned c) {
            written[count++] = static_cast<char>(c);
        };
        number_notation::write_hex(b, put);
        /* Past the sign. */
        std::memcpy(d.hex[b], written + 1, sizeof d.hex[b]);
        count = 0;
        number_notation::write_binary(b, put);
        std::memcpy(d.binary[b], written + 1, sizeof d.binary[b]);
    }
    return d;
}

} // namespace

const byte_digits BYTE_DIGITS = measured_digits();

// Doubling keeps repeated appends cheap; the other bound serves an empty buffer, where n = 10
// gives 266 bytes. Pointers into the old buffer may dangle afterwards.
void grow(line_text &t, std::size_t n) {
    t.bytes.resize(std::max(2 * t.bytes.size(), t.size + n + 256));
}
