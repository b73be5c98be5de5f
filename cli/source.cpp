#include "cli/source.h"

#include <cstdint>
#include <cstdlib>

/*
 * The stream is read from just past its magic byte to its end and never
 * sought in, so a pipe, a redirected file and a file that reports a size of 0
 * (as /proc files do) are read alike, and no failed seek or tell can move the
 * start.  A file that reported its size sizes the one allocation; it must then
 * have held exactly that many bytes and still report that size, or it was cut
 * short, grew or shrank while it was read.
 */

namespace {

constexpr std::size_t PIPE_CHUNK = 64 * 1024;

struct growing_buffer {
    unsigned char *bytes;
    std::size_t length;
    std::size_t capacity;
};

bool grow(growing_buffer &b, std::size_t capacity) {
    if (capacity <= b.capacity)
        return false;
    auto *grown = static_cast<unsigned char *>(std::realloc(b.bytes, capacity));
    if (grown == nullptr)
        return false;
    b.bytes = grown;
    b.capacity = capacity;
    return true;
}

/* Reads until a read falls short; the one spare byte of capacity lets the end be seen. */
bool read_to_end(std::FILE *in, growing_buffer &b) {
    for (;;) {
        b.length += std::fread(b.bytes + b.length, 1, b.capacity - b.length, in);
        if (b.length < b.capacity)
            return std::ferror(in) == 0;
        if (!grow(b, b.capacity * 2))
            return false;
    }
}

bool reports_size(const stream_size &s) {
    return s.known && s.regular_file && s.bytes > 0;
}

/* Whether `read` bytes, the magic byte included, are all that the stream held. */
bool read_whole(std::FILE *in, const stream_size &before, std::uint64_t read) {
    /* A pipe, a terminal or a /proc file ends where its reads end. */
    if (before.known && !reports_size(before))
        return true;
    stream_size after = size_of_stream(in);
    if (!before.known)
        return after.known && (!reports_size(after) || after.bytes == read);
    return reports_size(after) && after.bytes == read && before.bytes == read;
}

/*
 * The bytes after the magic byte, and one more to see the end by; 0, which no
 * allocation takes, if that cannot be held.
 */
std::size_t first_capacity(const stream_size &before) {
    if (!reports_size(before))
        return PIPE_CHUNK;
    if (before.bytes > SIZE_MAX - 1)
        return 0;
    return static_cast<std::size_t>(before.bytes);
}

} // namespace

bool load_source(std::FILE *in, const stream_size &before, source_image *image) {
    growing_buffer b{nullptr, 0, 0};
    if (!grow(b, first_capacity(before)) || !read_to_end(in, b) ||
        !read_whole(in, before, std::uint64_t{b.length} + 1)) {
        std::free(b.bytes);
        return false;
    }
    *image = source_image{b.bytes, b.length, 0};
    return true;
}

void fail_with_usage(const char *message) {
    std::printf("qm2txt: %s\nusage: qm2txt <file>\n", message);
    std::exit(1);
}
