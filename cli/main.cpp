#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
 * A listing going to a file or a pipe is written in large blocks; a terminal
 * keeps the stream's usual line buffering.
 */
void buffer_output() {
    static char buffer[64 * 1024];
    if (!isatty(STDOUT_FILENO))
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

/* A listing that did not reach its destination must not end with status 0. */
int finish_output() {
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    failed = std::fclose(stdout) != 0 || failed;
    if (failed) {
        std::fputs("qm2txt: cannot write output\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    /* The image is read once and kept until the process ends. */
    static source_image image;
    std::FILE *in = open_input(argc, argv);
    if (std::getc(in) != FILE_MAGIC)
        fail_with_usage("not a qelmar2 file");
    if (!load_source(in, &image))
        fail_with_usage("cannot read file");
    std::fclose(in);
    image.symbol_table = find_symbol_table(image);
    buffer_output();
    write_listing(image, stdout);
    return finish_output();
}
