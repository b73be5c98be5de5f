#ifndef QM2TXT_CONVERT_DIAGNOSTICS_H
#define QM2TXT_CONVERT_DIAGNOSTICS_H

/*
 * What the conversion says of a file's lines, as records: the front ends
 * decide how to show them, and the programs write each one as
 * FILE:LINE: warning: message, or error, on a line of its own.
 */

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert/line_text.h"

/* A warning doubts a line's meaning; an error is a line that cannot be written, and is not. */
enum class diagnostic_kind : unsigned char { warning, error };

/* One thing said of one line of a file, its line counted from 1. */
struct diagnostic {
    std::string_view file;
    std::size_t line;
    diagnostic_kind kind;
    std::string_view text;
};

/*
 * Where the records of a conversion go: after each block of lines is
 * written, `receive` gets the block's records in the order said, which hold
 * only for the call, and answers false if it could not keep them.  The file
 * is named as `file_name`; the conversion counts the lines that it named, and those of them with an
 * error.
 */
struct diagnostics {
    const char *file_name;
    bool (*receive)(void *receiver, const diagnostic *records, std::size_t count);
    void *receiver;
    std::size_t lines_named = 0;
    std::size_t lines_with_errors = 0;
};

/* "warning" or "error". */
const char *kind_name(diagnostic_kind kind);

/*
 * Appends the record as FILE:LINE: kind: text and a newline; returns the
 * offset in `out` at which its kind starts.
 */
std::size_t append_diagnostic(const diagnostic &d, line_text &out);

/* A receiver that writes each record, as append_diagnostic makes it, to the stream `receiver`. */
bool write_diagnostics(void *receiver, const diagnostic *records, std::size_t count);

/* A receiver that appends each record, as append_diagnostic makes it, to the std::string. */
bool append_diagnostics(void *receiver, const diagnostic *records, std::size_t count);

#endif
