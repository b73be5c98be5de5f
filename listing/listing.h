#ifndef QM2TXT_LISTING_LISTING_H
#define QM2TXT_LISTING_LISTING_H

#include <cstddef>
#include <cstdio>

#include "format/image.h"

/* Writes one text line for every record up to the end marker or the image's end. */
void write_listing(const source_image &image, std::FILE *out);

/* Writes the line of the record whose length byte is at offset p, newline included. */
void render_line(const source_image &image, std::size_t p, std::FILE *out);

/* Writes value in the notation of the number token: decimal, "$" hex or "%" binary. */
void write_number(unsigned token, unsigned value, std::FILE *out);

#endif
