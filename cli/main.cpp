#include <cstdio>
#include <cstdlib>

#include "cli/platform.h"
#include "cli/source.h"
#include "listing/listing.h"
#include "listing/messages.h"

namespace {

/* Reports a refused input with the usage line on standard output, and exits with status 1. */
[[noreturn]] void fail_with_usage(message m) {
    std::printf("qm2txt: %s\n%s\n", message_text(m), QM2TXT_USAGE);
    std::exit(1);
}

/*
 * Once a write has failed, nothing more may reach standard output: what it
 * holds must be a prefix of the listing.  So the process ends without flushing
 * what is still buffered.
 */
[[noreturn]] void fail_output() {
    std::fprintf(stderr, "qm2txt: %s\n", message_text(message::cannot_write_output));
    std::fflush(stderr);
    std::_Exit(1);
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
        fail_output();
    }
    if (std::fclose(stdout) != 0)
        fail_output();
    return 0;
}
