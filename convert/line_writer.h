#ifndef QM2TXT_CONVERT_LINE_WRITER_H
#define QM2TXT_CONVERT_LINE_WRITER_H

/*
 * One record written as one line of source: label, statement and comment,
 * and the line that cannot be written kept in an .error line's comment.
 */

#include "convert/line.h"

/* Appends the record at p, without its newline; what is said of it goes to l's messages. */
void append_line(line &l, line_text &out);

#endif
