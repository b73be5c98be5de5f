/*
 * Writes a file whose listing is nine times its size in the terminal form:
 * RECORDS labelled records with empty statements, all of them labelled with
 * one symbol whose name is six ESC bytes, each of which the terminal form
 * writes as \x1B.  For the tests of a listing that outgrows its memory.
 */

#include <cstdio>
#include <cstdlib>

#include "fixture.h"

using namespace fx;

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: make_wide <records> <file>\n", stderr);
        return 1;
    }
    source_file f;
    for (unsigned long n = std::strtoul(argv[1], nullptr, 10); n > 0; --n)
        f.label(0, {});
    f.end_of_lines().symbol("\x1B\x1B\x1B\x1B\x1B\x1B");
    return write_file(argv[2], f.file()) ? 0 : 1;
}
