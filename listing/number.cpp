#include "listing/listing.h"

#include "format/tokens.h"

void write_number(unsigned token, unsigned value, std::FILE *out) {
    bool word = value > 0xFF;
    if (token == TOK_DECIMAL) {
        std::fprintf(out, "%u", value);
    } else if (token == TOK_HEX) {
        std::fprintf(out, word ? "$%04X" : "$%02X", value);
    } else {
        int width = word ? 16 : 8;
        std::putc('%', out);
        for (int bit = width - 1; bit >= 0; --bit)
            std::putc(value >> bit & 1 ? '1' : '0', out);
    }
}
