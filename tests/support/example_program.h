#ifndef QM2TXT_TESTS_EXAMPLE_PROGRAM_H
#define QM2TXT_TESTS_EXAMPLE_PROGRAM_H

#include <vector>

#include "fixture.h"

namespace fx {

/* The tokenised file shipped as examples/hello.qm. */
bytes example_program();

/* One file of the folder shipped as examples/disk. */
struct disk_file {
    const char *name;
    bytes content;
};

/*
 * examples/disk: a program of three tokenised files that INCLUDE each
 * other, a file whose symbol table the disk's end cut short, and a text that
 * is no tokenised file.
 */
std::vector<disk_file> disk_files();

} // namespace fx

#endif
