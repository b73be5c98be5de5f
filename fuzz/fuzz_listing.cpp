/*
 * Lists arbitrary bytes as the program does.  Input that starts with the magic
 * byte is taken as a whole file, anything else as the image after it.  The
 * listing of an input of even size is written, byte for byte, to /dev/null;
 * that of an odd size to /dev/full, unbuffered, where the first write fails
 * and the listing must stop cleanly.
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "format/image.h"
#include "format/tokens.h"
#include "listing/listing.h"

namespace {

std::FILE *sink;
std::FILE *full;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sink = std::fopen("/dev/null", "w");
    full = std::fopen("/dev/full", "w");
    if (sink == nullptr || full == nullptr)
        return 1;
    return std::setvbuf(full, nullptr, _IONBF, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::FILE *out = size % 2 == 0 ? sink : full;
    if (size > 0 && data[0] == FILE_MAGIC) {
        ++data;
        --size;
    }
    source_image image{data, size, 0};
    image.symbol_table = find_symbol_table(image);
    write_listing(image, out);
    std::fflush(out);
    std::clearerr(out);
    return 0;
}
