#ifndef QM2TXT_FORMAT_IMAGE_H
#define QM2TXT_FORMAT_IMAGE_H

#include <cstddef>
#include <string>
#include <vector>

#include "format/stream.h"
#include "format/tokens.h"

/* The bytes of a tokenised file after its magic byte; offsets are into bytes. */
struct source_image {
    const unsigned char *bytes;
    std::size_t length;
    std::size_t symbol_table;
};

/* Every read of the image goes through here: a byte past its end reads as 0. */
inline unsigned byte_at(const source_image &image, std::size_t offset) {
    return offset < image.length ? image.bytes[offset] : 0;
}

/* The bytes from `from` up to `to`, clipped to the image: their start and count. */
inline const unsigned char *span_at(const source_image &image, std::size_t from, std::size_t to,
                                    std::size_t *count) {
    if (to > image.length)
        to = image.length;
    if (from >= to) {
        *count = 0;
        return image.bytes;
    }
    *count = to - from;
    return image.bytes + from;
}

inline unsigned read_u16(const source_image &image, std::size_t offset) {
    return byte_at(image, offset) | byte_at(image, offset + 1) << 8;
}

inline std::size_t record_size(unsigned length_byte) {
    return 1 + (length_byte & RECORD_LENGTH_MASK);
}

/*
 * The one walk over the line records: calls visit with the offset of each
 * record's length byte, in file order, until the end marker, the image's end,
 * or a visit that returns false.  Returns the offset at which the walk
 * stopped.  The next record is always found from the length byte, whatever
 * the visit read of the record.
 */
template <class Visit> std::size_t walk_records(const source_image &image, Visit visit) {
    std::size_t p = 0;
    for (; p < image.length && byte_at(image, p) != END_OF_LINES;
         p += record_size(byte_at(image, p)))
        if (!visit(p))
            break;
    return p;
}

/* Visits up to `count` records from the one at p, the nth of them as n, as walk_records stops. */
template <class Visit>
void walk_piece(const source_image &image, std::size_t p, std::size_t count, Visit visit) {
    for (std::size_t n = 0; n < count && p < image.length && byte_at(image, p) != END_OF_LINES;
         ++n, p += record_size(byte_at(image, p)))
        visit(p, n);
}

/* Where each piece of `per_piece` records starts, for work done a piece of a file at a time. */
inline std::vector<std::size_t> piece_starts(const source_image &image, std::size_t per_piece) {
    std::vector<std::size_t> starts;
    std::size_t count = 0;
    walk_records(image, [&](std::size_t p) {
        if (count++ % per_piece == 0)
            starts.push_back(p);
        return true;
    });
    return starts;
}

std::size_t find_symbol_table(const source_image &image);

/*
 * The image of a whole file held in memory, its magic byte first, with its
 * symbol table found; false if the file does not start with the magic byte.
 */
bool image_of(const unsigned char *file, std::size_t size, source_image *image);

/* Character k of the name of symbol `index`: bits 0-6 of its byte; 0 ends the name. */
inline unsigned symbol_char(const source_image &image, unsigned index, std::size_t k) {
    return byte_at(image, image.symbol_table + std::size_t{index} * SYMBOL_ENTRY_SIZE + k) & 0x7F;
}

void write_symbol_name(const source_image &image, unsigned index, sink to);

/* The name of symbol `index` as the table stores it, for the programs that compare names. */
std::string stored_name(const source_image &image, unsigned index);

#endif
