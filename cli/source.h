#ifndef QM2TXT_CLI_SOURCE_H
#define QM2TXT_CLI_SOURCE_H

#include <cstddef>
#include <cstdio>

#include "cli/platform.h"
#include "messages/messages.h"

/* A whole input file in one allocation, its magic byte first. */
struct loaded_file {
    unsigned char *bytes;
    std::size_t size;
};

/*
 * Reads everything left in `in`, whose magic byte has been read, after that
 * byte.  `before` is what the system reported of the stream before its first
 * byte was read.  Returns false, with nothing allocated, unless the file
 * holds exactly the bytes of the input.
 */
bool load_source(std::FILE *in, const stream_size &before, loaded_file *file);

/*
 * Reads the whole input, the file named or standard input when the name is
 * nullptr: its magic byte, then everything after it, and closes the stream.
 * Returns false, with the message that refuses the input, if it cannot be
 * opened, is not a qelmar2 file or cannot be read whole.
 */
bool load_input(const char *name, loaded_file *file, message *refusal);

#endif
