#ifndef QM2TXT_CLI_EXITS_H
#define QM2TXT_CLI_EXITS_H

/*
 * The two ways in which both programs fail, and the only places besides
 * their entries that end the process.
 */

#include <cstdio>
#include <string>

#include "messages/messages.h"

/* Which program speaks, with which usage line, and where its refusals go. */
struct program_voice {
    const char *name;
    const char *usage;
    std::FILE *refusals;
};

/* Reports a refused input and the usage line on the program's stream, and exits with status 1. */
[[noreturn]] void exit_refused(const program_voice &program, message m);

/* The same, for a text made of messages and the words that they name. */
[[noreturn]] void exit_refused(const program_voice &program, const std::string &text);

/*
 * Once a write has failed, nothing more may reach standard output: what it
 * holds must be a prefix of what was being written.  So the process says so
 * on standard error and ends without flushing what is still buffered.
 */
[[noreturn]] void exit_output_failed(const program_voice &program);

#endif
