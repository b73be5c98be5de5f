#ifndef QM2TXT_WEB_ENTRY_H
#define QM2TXT_WEB_ENTRY_H

/*
 * What the entry's files share: the run that the front end fills file by
 * file, and the receiver that keeps what is said of the lines for
 * JavaScript to read.
 */

#include <cstddef>
#include <string>
#include <vector>

#include "convert/diagnostics.h"
#include "disk/batch.h"

namespace entry {

/* The advice of a run's INCLUDE outside it, in the front end's words; the program's when empty. */
extern std::string run_advice;
extern const std::string no_advice;

/* The bytes of each tokenised file of the run, by the batch's index, kept as it is checked. */
extern std::vector<std::vector<unsigned char>> run_bytes;

/* The run, its files named once all have been added. */
batch &planned_run();

/* The run once its files have been read: those converted whose names meet are refused. */
batch &settled_run();

/* The file of the run, or nullptr. */
batch_file *batch_file_at(int i);

/* A text for JavaScript to read, held until the next one. */
const char *kept(const std::string &text);

/*
 * Keeps the records' text as the second output and their places for the
 * index; `receiver` is the advice (a std::string) of an INCLUDE outside the run.
 */
bool keep_records(void *receiver, const diagnostic *records, std::size_t count);

} // namespace entry

/* Frees the last listing, or the last source and its named lines. */
extern "C" void qm2txt_release();

#endif
