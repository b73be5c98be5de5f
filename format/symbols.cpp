/*
 * Finds the symbol table behind the line records and reads names from its fixed-size entries,
 * ending at a zero character or at the full field.
 */
#include "format/image.h"
#include "format/stream.h"

std::size_t find_symbol_table(const source_image &image) {
    // Steps over the end marker on which the walk stopped.
    return walk_records(image, [](std::size_t) { return true; }) + 1;
}

bool image_of(const unsigned char *file, std::size_t size, source_image *image) {
    if (size == 0 || file[0] != FILE_MAGIC)
        return false;
    *image = source_image{file + 1, size - 1, 0};
    // The walk needs bytes and length, so they are set first.
    image->symbol_table = find_symbol_table(*image);
    return true;
}

std::string stored_name(const source_image &image, unsigned index) {
    std::string name;
    for (std::size_t k = 0; k < SYMBOL_NAME_SIZE && symbol_char(image, index, k) != 0; ++k)
        name += static_cast<char>(symbol_char(image, index, k));
    return name;
}

void write_symbol_name(const source_image &image, unsigned index, sink to) {
    for (std::size_t k = 0; k < SYMBOL_NAME_SIZE; ++k) {
        unsigned c = symbol_char(image, index, k);
        if (c == 0)
            return;
        put_file_char(c, to);
    }
}
