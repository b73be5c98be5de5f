/*
 * Prints a refusal, or a failed write, after the program's name and ends the process with status
 * 1, so no call here returns to its caller.
 */
#include "cli/exits.h"

#include <cstdlib>

void exit_refused(const program_voice &program, message m) {
    exit_refused(program, std::string(message_text(m)));
}

void exit_refused(const program_voice &program, const std::string &text) {
    std::fprintf(program.refusals, "%s: %s\n%s\n", program.name, text.c_str(), program.usage);
    std::exit(1);
}

void exit_output_failed(const program_voice &program) {
    std::fprintf(stderr, "%s: %s\n", program.name, message_text(message::cannot_write_output));
    std::fflush(stderr);
    std::_Exit(1);
}
