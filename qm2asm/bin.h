#ifndef QM2TXT_QM2ASM_BIN_H
#define QM2TXT_QM2ASM_BIN_H

/*
 * qm2asm bin: the program's code, from the Z80 assembly of its run, on
 * standard output or as DIR/NAME.bin for each file of a -d run that no other
 * file of the run includes.  A line whose code cannot be known is an error,
 * and its program's code is not written.  A line that the conversion names
 * with a warning for every assembler is named with the first one's warning:
 * its meaning, and so its code, is not certain.  Lines are named in the
 * tokenised file.
 */

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/source.h"
#include "convert/facts.h"
#include "convert/target.h"
#include "disk/batch.h"
#include "qm2asm/bin_code.h"

/* The files of a run as its assembly takes them, by the batch's index, and how INCLUDE finds them.
 */
struct run_of_files {
    std::vector<program_file> files;
    const include_names *names;
    std::map<std::string, std::size_t> by_written;
};

/* The run of one file on its own: an INCLUDE finds nothing. */
run_of_files single_run(const loaded_file &file, const std::string &name);

/* The run of a folder's files, those neither refused nor skipped. */
run_of_files folder_run(const batch &b, const std::vector<loaded_file> &files,
                        const include_names &includes);

include_finder finder_of(const run_of_files &r);

/* A program of the run: a file that no other file's run includes, and its code. */
struct run_program {
    std::size_t file;
    program_code code;
};

/* The programs of the run, in the batch's order; a file refused or skipped is none. */
std::vector<run_program> programs_of(const batch &b, const run_of_files &r);

/*
 * What the conversion of the file, the run's files[index], for the target
 * says of its lines; its source goes to `out`, or nowhere.  Without `facts`
 * the conversion assembles the file alone for them.
 */
std::vector<code_line> conversion_lines(const loaded_file &file, std::size_t index, const target &t,
                                        const include_names *includes, std::FILE *out = nullptr,
                                        const run_facts *facts = nullptr);

/* qm2asm bin FILE: the code on standard output; the status. `name` names the lines. */
int write_code_to_output(const loaded_file &file, const std::string &name);

/* qm2asm bin -d DIR FILE...: each program's code in the folder, and the run's line; the status. */
int write_code_to_folder(batch &b, const std::vector<loaded_file> &files,
                         const include_names &includes);

#endif
