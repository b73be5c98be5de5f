/* Writes the example tokenised file to the path given. */

#include <cstdio>

#include "example_program.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: make_example <file>\n", stderr);
        return 1;
    }
    fx::bytes file = fx::example_program();
    std::FILE *out = std::fopen(argv[1], "wb");
    // The order of the tests matters: fclose comes last, and its result counts too, because
    // buffered bytes may fail to be written only then.
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
