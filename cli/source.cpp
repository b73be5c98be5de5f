#include "cli/source.h"

#include <cstdint>
#include <cstdlib>

#include "format/tokens.h"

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

bool grow(growing_buffer &b, std::uint64_t capacity) {
    if (capacity <= b.capacity || capacity > SIZE_MAX)
        return false;
    auto *grown = static_cast<unsigned char *>(std::realloc(b.bytes, capacity));
    if (grown == nullptr)
        return false;
    b.bytes = grown;
    b.capacity = static_cast<std::size_t>(capacity);
    return true;
}

/*
 * Doubles the buffer, or where the machine cannot hold that (a 32-bit address
 * space), grows it by the largest step down to one chunk that it can hold.
 */
bool grow_for_more(growing_buffer &b) {
    for (std::uint64_t step = b.capacity; step >= PIPE_CHUNK; step /= 2)
        if (grow(b, std::uint64_t{b.capacity} + step))
            return true;
    return false;
}

/* Reads until a read falls short; the one spare byte of capacity lets the end be seen. */
bool read_to_end(std::FILE *in, growing_buffer &b) {
    for (;;) {
        b.length += std::fread(b.bytes + b.length, 1, b.capacity - b.length, in);
        if (b.length < b.capacity)
            return std::ferror(in) == 0;
        if (!grow_for_more(b))
            return false;
    }
}

/* Whether `read` bytes, the magic byte included, are all that the stream held. */
bool read_whole(std::FILE *in, const stream_size &before, std::uint64_t read) {
    if (before.report == size_report::no_size)
        return true;
    stream_size after = size_of_stream(in);
    if (before.report == size_report::unknown)
        return after.report == size_report::no_size ||
               (after.report == size_report::size && after.bytes == read);
    return after.report == size_report::size && after.bytes == read && before.bytes == read;
}

/*
 * The whole file and one spare byte, or a chunk for a stream that does not
 * say its size.  A size too large for this machine is refused by grow.
 */
std::uint64_t first_capacity(const stream_size &before) {
    return before.report == size_report::size ? before.bytes + 1 : PIPE_CHUNK;
}

} // namespace

bool load_source(std::FILE *in, const stream_size &before, loaded_file *file) {
    growing_buffer b{nullptr, 0, 0};
    if (!grow(b, first_capacity(before)))
        return false;
    b.bytes[b.length++] = FILE_MAGIC;
    if (!read_to_end(in, b) || !read_whole(in, before, b.length)) {
        std::free(b.bytes);
        return false;
    }
    *file = loaded_file{b.bytes, b.length};
    return true;
}

namespace {

/* Reads the open stream whole: the message that refuses it, or none. */
bool load_open(std::FILE *in, loaded_file *file, message *refusal) {
    /*
     * Taken before the first read: a file cut short or grown after that read
     * (an editor saving in place) then differs from the size it had, where a
     * size taken later could match what is left and list a part as the whole.
     */
    stream_size before = size_of_stream(in);
    if (std::getc(in) != FILE_MAGIC) {
        *refusal = message::not_qelmar2_file;
        return false;
    }
    if (!load_source(in, before, file)) {
        *refusal = message::cannot_read_file;
        return false;
    }
    return true;
}

} // namespace

bool load_input(const char *name, loaded_file *file, message *refusal) {
    std::FILE *in = name == nullptr ? stdin : std::fopen(name, "rb");
    if (in == nullptr) {
        *refusal = message::cannot_open_file;
        return false;
    }
    /* A refused file is closed too, so that a run of many files never runs out of descriptors. */
    const bool loaded = load_open(in, file, refusal);
    std::fclose(in);
    return loaded;
}
