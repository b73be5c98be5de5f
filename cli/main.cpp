#include <cstdio>
#include <cstdlib>

#include "cli/platform.h"
#include "cli/source.h"
#include "format/tokens.h"
#include "listing/listing.h"

namespace {

std::FILE *open_input(int argc, char **argv) {
    if (argc > 2)
        fail_with_usage("syntax error");
    if (argc < 2)
        return stdin;
    std::FILE *in = std::fopen(argv[1], "rb");
    if (in == nullptr)
        fail_with_usage("cannot open file");
    return in;
}

/*
 * The listing is written in large blocks, line by line on a terminal.  The
 * buffer holds many lines, so no line is ever flushed in part.  A terminal
 * would obey the control bytes that a file may hold in its comments, strings
 * and names, so there they are shown, not written.
 */
byte_form buffer_output() {
    static char buffer[64 * 1024];
    bool terminal = is_terminal(stdout);
    std::setvbuf(stdout, buffer, terminal ? _IOLBF : _IOFBF, sizeof buffer);
    return terminal ? byte_form::visible : byte_form::exact;
}

/*
 * Once a write has failed, nothing more may reach standard output: what it
 * holds must be a prefix of the listing.  So the process ends without flushing
 * what is still buffered.
 */
[[noreturn]] void fail_output() {
    std::fputs("qm2txt: cannot write output\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char **argv) {
    /* The file is read once and kept until the process ends. */
    static loaded_file file;
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    std::FILE *in = open_input(argc, argv);
    /*
     * Taken before the first read: a file cut short or grown after that read
     * (an editor saving in place) then differs from the size it had, where a
     * size taken later could match what is left and list a part as the whole.
     */
    stream_size before = size_of_stream(in);
    if (std::getc(in) != FILE_MAGIC)
        fail_with_usage("not a qelmar2 file");
    if (!load_source(in, before, &file))
        fail_with_usage("cannot read file");
    std::fclose(in);
    byte_form form = buffer_output();
    if (list_file(file.bytes, file.size, form, stdout) != list_status::listed ||
        std::fclose(stdout) != 0)
        fail_output();
    return 0;
}
