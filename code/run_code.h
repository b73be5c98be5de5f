#ifndef QM2TXT_CODE_RUN_CODE_H
#define QM2TXT_CODE_RUN_CODE_H

/*
 * The code of a run's programs, as qm2asm bin writes it: each file that no
 * other file of the run includes is a program, and its code is written as
 * NAME.bin beside the NAME.asm that the conversion would write.  A line whose
 * code cannot be known is an error, and its program's code is not written.
 * A line that the conversion names with a warning for every assembler is
 * named with the first one's warning: its meaning, and so its code, is not
 * certain.  Lines are named in the tokenised file.  The front ends read the
 * files and write the code; what is written and said is decided here.
 */

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "code/flat.h"
#include "convert/facts.h"
#include "convert/target.h"
#include "disk/batch.h"

/* A whole tokenised file held in memory, its magic byte first; no bytes for a file not read. */
struct file_bytes {
    const unsigned char *bytes;
    std::size_t size;
};

/* The files of a run as its assembly takes them, by the batch's index, and how INCLUDE finds them.
 */
struct run_of_files {
    std::vector<program_file> files;
    const include_names *names;
    std::map<std::string, std::size_t> by_written;
};

/* The run of one file on its own: an INCLUDE finds nothing. */
run_of_files single_run(const file_bytes &file, const std::string &name);

/* The run of a folder's files, those neither refused nor skipped; `includes` outlives the run. */
run_of_files folder_run(const batch &b, const std::vector<file_bytes> &files,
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
 * says of its lines; its source goes to `out`, which may be a stream that
 * keeps nothing.  Without `facts` the conversion assembles the file alone
 * for them.
 */
std::vector<code_line> conversion_lines(const file_bytes &file, std::size_t index, const target &t,
                                        const include_names *includes, std::FILE *out,
                                        const run_facts *facts = nullptr);

/*
 * Everything said of the run's lines, in the files' order and their lines',
 * each thing once; `discard` takes the conversions' source and keeps nothing.
 */
std::vector<code_line> said_of_run(const batch &b, const std::vector<file_bytes> &files,
                                   const run_of_files &r, const std::vector<run_program> &programs,
                                   std::FILE *discard);

/* Counts by file the lines named, and those of them with an error, into the batch. */
void count_said(batch &b, const std::vector<code_line> &said);

/* The record of what is said, naming the line in the file as it was given. */
diagnostic said_record(const batch &b, const code_line &l);

/* NAME.bin, and FOLDER/NAME.bin, beside the NAME.asm that the conversion would write. */
std::string code_name(const batch_file &f);
std::string code_path(const batch &b, const batch_file &f);

/*
 * "1 program's code written to out, every line certain", and what else the
 * run did: a program's code is written unless it has errors or its file was
 * refused for a failed write.
 */
std::string code_summary(const batch &b, const std::vector<run_program> &programs);

/* The batch's status, or 1 where the run has no program. */
int code_status(const batch &b, const std::vector<run_program> &programs);

#endif
