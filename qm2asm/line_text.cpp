/*
 * Tabulates every byte's hex and binary digits from number_notation's own writers, and enlarges a
 * line's buffer.
 */
#include "qm2asm/line_text.h"

#include <algorithm>
#include <string>

namespace {

byte_digits measured_digits() {
    byte_digits d{};
    for (unsigned b = 0; b < 256; ++b) {
        std::string hex, binary;
        number_notation::write_hex(b, [&hex](unsigned c) { hex += static_cast<char>(c); });
        number_notation::write_binary(b, [&binary](unsigned c) { binary += static_cast<char>(c); });
        /* Past the sign. */
        std::memcpy(d.hex[b], hex.data() + 1, sizeof d.hex[b]);
        std::memcpy(d.binary[b], binary.data() + 1, sizeof d.binary[b]);
    }
    return d;
}

} // namespace

// Filled during static initialisation, so another file's initialiser must not rely on it.
const byte_digits BYTE_DIGITS = measured_digits();

void grow(line_text &t, std::size_t n) {
    // Doubling keeps reallocations few; the other bound serves a large n: with 256 bytes held, 100
    // used and n 1000, 1356 wins over 512.
    t.bytes.resize(std::max(2 * t.bytes.size(), t.size + n + 256));
}
