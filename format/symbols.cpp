#include "format/image.h"
#include "format/stream.h"

std::size_t find_symbol_table(const source_image &image) {
    std::size_t p = 0;
    while (p < image.length && byte_at(image, p) != END_OF_LINES)
        p += record_size(byte_at(image, p));
    return p + 1;
}

void write_symbol_name(const source_image &image, unsigned index, sink to) {
    std::size_t entry = image.symbol_table + std::size_t{index} * SYMBOL_ENTRY_SIZE;
    for (std::size_t k = 0; k < SYMBOL_NAME_SIZE; ++k) {
        unsigned c = byte_at(image, entry + k) & 0x7F;
        if (c == 0)
            return;
        put_file_char(c, to);
    }
}
