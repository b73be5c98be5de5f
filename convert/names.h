#ifndef QM2TXT_CONVERT_NAMES_H
#define QM2TXT_CONVERT_NAMES_H

/*
 * The symbols' names as the target gets them: the name stored in the file,
 * renamed where the target cannot spell it or reserves it, and a number for
 * a symbol without one, each worked out once a file and kept.
 */

#include <string>
#include <string_view>

#include "convert/line.h"

/*
 * The name that a label defines in the written source, by which two labels
 * meet: the text that append_symbol_text writes, without what is said of it.
 */
std::string defined_name(const source_image &image, const target &t, unsigned index);

/* Appends the symbol's name as written, from the file's table of written names. */
void append_symbol_text(line &l, unsigned index, line_text &out);

#endif
