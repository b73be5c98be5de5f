#ifndef QM2TXT_LISTING_LISTING_H
#define QM2TXT_LISTING_LISTING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "format/image.h"
#include "format/stream.h"

enum class list_status { listed, not_qelmar2, output_failed };

/*
 * Lists a whole tokenised file held in memory, its magic byte first, to the
 * sink, and flushes it.  Every front end lists through here.  Returns
 * not_qelmar2, having written nothing, if the file does not start with the
 * magic byte, and output_failed if a write failed: the stream then holds a
 * prefix of the listing.
 */
list_status list_file(const unsigned char *file, std::size_t size, sink to);

/* Writes one text line for every record up to the end marker or the image's end. */
void write_listing(const source_image &image, sink to);

/* Writes the line of the record whose length byte is at offset p, newline included. */
void render_line(const source_image &image, std::size_t p, sink to);

/* Writes value in the notation of the number token: decimal, "$" hex or "%" binary. */
void write_number(unsigned token, std::uint16_t value, std::FILE *out);

#endif
