/*
 * Writes a file of one line for each name given, INCLUDE "NAME", and a RET:
 * names beyond ASCII, and INCLUDEs of files that a run may or may not hold,
 * for the tests of the page and the package.
 */

#include <cstdio>

#include "fixture.h"

using namespace fx;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("usage: make_include <file> [name...]\n", stderr);
        return 1;
    }
    source_file f;
    for (int i = 2; i < argc; ++i)
        f.line({mn::INCLUDE, str(argv[i])});
    f.line({mn::RET}).end_of_lines();
    return write_file(argv[1], f.file()) ? 0 : 1;
}
