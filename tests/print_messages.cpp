/*
 * Prints the programs' messages, one "name<TAB>text" line each, and the
 * usage line, for the test scripts, which take their texts from here.
 */

#include <cstdio>

#include "listing/messages.h"

int main() {
    const struct {
        const char *name;
        message m;
    } messages[] = {
        {"syntax_error", message::syntax_error},
        {"cannot_open_file", message::cannot_open_file},
        {"not_qelmar2_file", message::not_qelmar2_file},
        {"cannot_read_file", message::cannot_read_file},
        {"cannot_write_output", message::cannot_write_output},
        {"unknown_assembler", message::unknown_assembler},
    };
    static_assert(sizeof messages / sizeof messages[0] == MESSAGE_COUNT, "every message");
    for (const auto &entry : messages)
        std::printf("%s\t%s\n", entry.name, message_text(entry.m));
    std::printf("usage\t%s\n", QM2TXT_USAGE);
    std::printf("qm2asm_usage\t%s\n", QM2ASM_USAGE);
    return std::ferror(stdout) || std::fflush(stdout) != 0;
}
