/*
 * Prints the programs' messages as the tests expect them, one "name<TAB>text"
 * line each, and the usage lines, for the test scripts and the web tests.
 */

#include <cstdio>

#include "expected_texts.h"

int main() {
    for (const fx::expected_text &e : fx::EXPECTED_MESSAGES)
        std::printf("%s\t%s\n", e.name, e.text);
    std::printf("usage\t%s\n", fx::QM2TXT_USAGE_LINE);
    std::printf("qm2asm_usage\t%s\n", fx::QM2ASM_USAGE_LINE);
    return std::ferror(stdout) || std::fflush(stdout) != 0;
}
