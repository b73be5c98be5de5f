#include <cstdio>
#include <cstdlib>

#include "cli/source.h"
#include "format/stream.h"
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
 * buffer holds many lines, so no line is ever flushed in part.
 */
void buffer_output() {
    static char buffer[64 * 1024];
    std::setvbuf(stdout, buffer, is_terminal(stdout) ? _IOLBF : _IOFBF, sizeof buffer);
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

int finish_output() {
    if (output_failed(stdout) || std::fflush(stdout) != 0 || std::fclose(stdout) != 0)
        fail_output();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    /* The image is read once and kept until the process ends. */
    static source_image image;
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    std::FILE *in = open_input(argc, argv);
    stream_size before = size_of_stream(in);
    if (std::getc(in) != FILE_MAGIC)
        fail_with_usage("not a qelmar2 file");
    if (!load_source(in, before, &image))
        fail_with_usage("cannot read file");
    std::fclose(in);
    image.symbol_table = find_symbol_table(image);
    buffer_output();
    write_listing(image, stdout);
    return finish_output();
}
