#ifndef QM2TXT_TESTS_PROGRAM_FILES_H
#define QM2TXT_TESTS_PROGRAM_FILES_H

/* How a whole program of the differential test is written: its files and its table of records. */

#include <string>
#include <vector>

#include "program_model.h"

namespace programs {

/*
 * Writes the program's files, MAIN.QM and the LIB files that its records
 * fall in, each record's file opened by an INCLUDE where it starts, and
 * records.tsv, a line per record; false if a file cannot be written.
 */
bool write_program(const std::vector<record> &records, const std::vector<std::string> &names,
                   const meaning &m, const std::string &dir);

/* The program's files and the kinds of record it was made of, for programs.tsv. */
std::string features_of(const std::vector<record> &records, unsigned files);

} // namespace programs

#endif
