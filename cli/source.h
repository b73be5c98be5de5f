#ifndef QM2TXT_CLI_SOURCE_H
#define QM2TXT_CLI_SOURCE_H

#include <cstdio>

#include "format/image.h"

/*
 * Reads everything left in `in`, whose magic byte has been read, into one
 * allocation owned by the caller.  A stream that cannot seek (a pipe) is read
 * to its end.  Returns false, with nothing allocated, if the bytes cannot all
 * be had.
 */
bool load_source(std::FILE *in, source_image *image);

/* Reports a failure with the usage line on standard output and exits with status 1. */
[[noreturn]] void fail_with_usage(const char *message);

#endif
