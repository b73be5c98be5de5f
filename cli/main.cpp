#include <cstdio>

#include "cli/exits.h"
#include "cli/platform.h"
#include "cli/source.h"
#include "listing/listing.h"
#include "messages/messages.h"

namespace {

/* A refused input is told with the usage line on standard output. */
program_voice qm2txt() {
    return program_voice{"qm2txt", QM2TXT_USAGE, stdout};
}

[[noreturn]] void fail_with_usage(message m) {
    exit_refused(qm2txt(), m);
}

/* The file named, or standard input when none is. */
const char *input_name(int argc, char **argv) {
    if (argc > 2)
        fail_with_usage(message::syntax_error);
    return argc < 2 ? nullptr : argv[1];
}

/*
 * The listing is written in large blocks, line by line on a terminal.  The
 * buffer holds many lines, so no line is ever flushed in part.  A terminal
 * would obey the control bytes that a file may hold in its comments, strings
 * and names, so there they are shown, not written.
 */
sink buffer_output() {
    static char buffer[64 * 1024];
    bool terminal = is_terminal(stdout);
    std::setvbuf(stdout, buffer, terminal ? _IOLBF : _IOFBF, sizeof buffer);
    return sink{stdout, terminal ? byte_form::visible : byte_form::exact};
}

} // namespace

int main(int argc, char **argv) {
    /* The file is read once and kept until the process ends. */
    static loaded_file file;
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    message refusal{};
    if (!load_input(input_name(argc, argv), &file, &refusal))
        fail_with_usage(refusal);
    switch (list_file(file.bytes, file.size, buffer_output())) {
    case list_status::listed:
        break;
    case list_status::not_qelmar2:
        fail_with_usage(message::not_qelmar2_file);
    case list_status::output_failed:
        exit_output_failed(qm2txt());
    }
    if (std::fclose(stdout) != 0)
        exit_output_failed(qm2txt());
    return 0;
}
