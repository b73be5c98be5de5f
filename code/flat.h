#ifndef QM2TXT_CODE_FLAT_H
#define QM2TXT_CODE_FLAT_H

/*
 * The code of a program as qm2asm bin writes it: the bytes of the run's
 * assembly laid out by address as pasmo lays out a flat binary, from the
 * first byte made to the end of the last, the gaps between ORGs filled with
 * zeros.  A record whose bytes cannot be known, or that the layout cannot
 * hold (an ORG that moves back, code past address $FFFF), is an error of its
 * line, and the program then has no code.
 */

#include <cstddef>
#include <string>
#include <vector>

#include "convert/diagnostics.h"
#include "z80/program.h"

/* One thing said of one line of a file of the run. */
struct code_line {
    std::size_t file;
    std::size_t line;
    diagnostic_kind kind;
    std::string text;
};

struct program_code {
    assembly a;
    /* Every record's bytes are known and laid out: `bytes` is the code. */
    bool whole;
    /* The address of bytes[0]. */
    long origin;
    std::vector<unsigned char> bytes;
    std::vector<code_line> errors;
};

/* The code of the run that starts with files[main]. */
program_code code_of_run(const std::vector<program_file> &files, std::size_t main,
                         const include_finder &includes);

/* What the record's error says of its line. */
std::string assembly_error_text(const assembled_record &r);

/* The files of the run that the program's records come from, by index, in the run's order. */
std::vector<std::size_t> files_of_run(const program_code &code);

#endif
