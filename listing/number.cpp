/*
 * Writes a number to a stream, one character per callback from put_number.
 */
#include "listing/listing.h"

#include "format/number.h"
#include "format/stream.h"

void write_number(unsigned token, std::uint16_t value, std::FILE *out) {
    put_number(token, value, [out](unsigned c) { put_char(c, out); });
}
