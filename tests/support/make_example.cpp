/* Writes the example tokenised file to the path given. */

#include <cstdio>

#include "example_program.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: make_example <file>\n", stderr);
        return 1;
    }
    return fx::write_file(argv[1], fx::example_program()) ? 0 : 1;
}
