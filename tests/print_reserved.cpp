/*
 * Prints what qm2asm's table holds of the names that a target takes, for
 * tests/measure_reserved.py, which measures them in the real assembler: the
 * characters that may start a name and those that may follow, what is
 * written before an operand that starts with "(" (nothing, or "+" where that
 * reads as memory), on a line each, then the reserved words, one a line.
 */

#include <cstdio>

#include "convert/target.h"

int main(int argc, char **argv) {
    const target *t = argc == 2 ? find_target(argv[1]) : nullptr;
    if (t == nullptr) {
        std::fprintf(stderr, "%s\n", qm2asm_usage());
        return 2;
    }
    std::printf("%s\n%s\n%s\n", t->name_first, t->name_rest, t->paren_first_is_memory ? "+" : "");
    for (const char *const *word = t->reserved; *word != nullptr; ++word)
        std::printf("%s\n", *word);
    return std::ferror(stdout) || std::fflush(stdout) != 0;
}
