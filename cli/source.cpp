#include "cli/source.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t PIPE_CHUNK = 64 * 1024;

/* The bytes from the current position to the end, or false if the stream cannot seek. */
bool remaining_size(std::FILE *in, std::size_t *size) {
    long here = std::ftell(in);
    if (here < 0 || std::fseek(in, 0, SEEK_END) != 0)
        return false;
    long end = std::ftell(in);
    if (end < here || std::fseek(in, here, SEEK_SET) != 0)
        return false;
    *size = static_cast<std::size_t>(end - here);
    return true;
}

bool load_seekable(std::FILE *in, std::size_t size, source_image *image) {
    auto *bytes = static_cast<unsigned char *>(std::malloc(size ? size : 1));
    if (bytes == nullptr)
        return false;
    if (std::fread(bytes, 1, size, in) != size) {
        std::free(bytes);
        return false;
    }
    *image = source_image{bytes, size, 0};
    return true;
}

bool load_stream(std::FILE *in, source_image *image) {
    unsigned char *bytes = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
    for (;;) {
        if (length == capacity) {
            capacity = capacity ? capacity * 2 : PIPE_CHUNK;
            auto *grown = static_cast<unsigned char *>(std::realloc(bytes, capacity));
            if (grown == nullptr)
                break;
            bytes = grown;
        }
        length += std::fread(bytes + length, 1, capacity - length, in);
        if (length < capacity) {
            if (std::ferror(in))
                break;
            *image = source_image{bytes, length, 0};
            return true;
        }
    }
    std::free(bytes);
    return false;
}

} // namespace

bool load_source(std::FILE *in, source_image *image) {
    std::size_t size = 0;
    if (remaining_size(in, &size))
        return load_seekable(in, size, image);
    std::clearerr(in);
    return load_stream(in, image);
}

void fail_with_usage(const char *message) {
    std::printf("qm2txt: %s\nusage: qm2txt <file>\n", message);
    std::exit(1);
}
