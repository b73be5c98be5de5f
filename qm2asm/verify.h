#ifndef QM2TXT_QM2ASM_VERIFY_H
#define QM2TXT_QM2ASM_VERIFY_H

/*
 * qm2asm ASSEMBLER --verify: once the source is written, the assembler
 * assembles it, by the commands of its target's entry, in a scratch folder
 * of this run's own, and its code is compared with the code of the Z80
 * assembly of the run, line by line.  A line whose bytes differ is an error
 * of the source; a line that the conversion named is not compared, since its
 * meaning is in doubt already or it stops the assembler.  Each returns the
 * status: 1 where a line differs or the assembler could not be run, else
 * the conversion's.
 */

#include <string>
#include <vector>

#include "cli/source.h"
#include "convert/target.h"
#include "disk/batch.h"

/* After the file's source went to standard output; `name` names its lines there. */
int verify_output(const target &t, const loaded_file &file, const std::string &name, int status);

/* After the folder run wrote its sources: each program of the run, from the folder. */
int verify_folder(const target &t, const batch &b, const std::vector<loaded_file> &files,
                  const include_names &includes, int status);

#endif
