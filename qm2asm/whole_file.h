#ifndef QM2TXT_QM2ASM_WHOLE_FILE_H
#define QM2TXT_QM2ASM_WHOLE_FILE_H

/*
 * A file that qm2asm writes into a folder is written to a temporary file
 * beside it, which takes the final name only once it is whole, so that a
 * failure leaves no part of it under that name.
 */

#include <cstdio>
#include <string>

/* Writes the file's content to `out`; false, with errno set where it can be, if a write failed. */
using content_writer = bool (*)(std::FILE *out, const void *context);

/* Writes the whole file at `path`; returns 0, or the system's error number. */
int write_whole(const std::string &path, content_writer write, const void *context);

#endif
