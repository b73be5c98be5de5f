#ifndef QM2TXT_QM2ASM_BIN_H
#define QM2TXT_QM2ASM_BIN_H

/*
 * qm2asm bin: the program's code, as the run's code (code/run_code.h) makes
 * it, on standard output or as DIR/NAME.bin for each file of a -d run that
 * no other file of the run includes, with what is said of the lines on
 * standard error.
 */

#include <cstdio>
#include <string>
#include <vector>

#include "cli/source.h"
#include "code/run_code.h"
#include "disk/batch.h"

/* The file's bytes as the run takes them, and each file's. */
file_bytes bytes_of(const loaded_file &file);
std::vector<file_bytes> bytes_of(const std::vector<loaded_file> &files);

/* A stream that keeps nothing, for the source of a conversion that only its diagnostics are for. */
std::FILE *discarded();

/* qm2asm bin FILE: the code on standard output; the status. `name` names the lines. */
int write_code_to_output(const loaded_file &file, const std::string &name);

/* qm2asm bin -d DIR FILE...: each program's code in the folder, and the run's line; the status. */
int write_code_to_folder(batch &b, const std::vector<loaded_file> &files,
                         const include_names &includes);

#endif
