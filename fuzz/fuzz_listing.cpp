/*
 * Lists arbitrary bytes as the program does.  Input that starts with the magic
 * byte is taken as a whole file, anything else as the image after it.  The
 * listing is written, byte for byte, to /dev/null.
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "format/image.h"
#include "format/tokens.h"
#include "listing/listing.h"

namespace {

std::FILE *sink;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sink = std::fopen("/dev/null", "w");
    return sink == nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 0 && data[0] == FILE_MAGIC) {
        ++data;
        --size;
    }
    source_image image{data, size, 0};
    image.symbol_table = find_symbol_table(image);
    write_listing(image, sink);
    std::fflush(sink);
    return 0;
}
