#ifndef QM2TXT_CLI_SOURCE_H
#define QM2TXT_CLI_SOURCE_H

#include <cstdio>

#include "format/image.h"
#include "format/stream.h"

/*
 * Reads everything left in `in`, whose magic byte has been read, into one
 * allocation owned by the caller.  `before` is what the system reported of
 * the stream before its first byte was read.  Returns false, with nothing
 * allocated, unless the image holds exactly the bytes after the magic byte.
 */
bool load_source(std::FILE *in, const stream_size &before, source_image *image);

/* Reports a failure with the usage line on standard output and exits with status 1. */
[[noreturn]] void fail_with_usage(const char *message);

#endif
