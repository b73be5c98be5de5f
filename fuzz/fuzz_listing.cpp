/*
 * Lists arbitrary bytes as the program does.  Input that starts with the magic
 * byte is taken as a whole file, anything else as the image after it.  The
 * input's size picks the output: modulo 4, 0 writes the exact listing and 2
 * the terminal's visible form, both to /dev/null; 1 and 3 write to /dev/full,
 * unbuffered, where the first write fails and the listing must stop cleanly.
 * The same file is then converted by qm2asm for one of its targets, picked
 * by the size modulo their count, to the same output.
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "convert/convert.h"
#include "format/tokens.h"
#include "listing/listing.h"

namespace {

std::FILE *null_device;
std::FILE *full;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    null_device = std::fopen("/dev/null", "w");
    full = std::fopen("/dev/full", "w");
    if (null_device == nullptr || full == nullptr)
        return 1;
    return std::setvbuf(full, nullptr, _IONBF, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static std::vector<unsigned char> file;
    file.assign(1, FILE_MAGIC);
    if (size > 0 && data[0] == FILE_MAGIC)
        file.clear();
    file.insert(file.end(), data, data + size);
    std::FILE *out = size % 2 == 0 ? null_device : full;
    byte_form form = size % 4 == 2 ? byte_form::visible : byte_form::exact;
    list_status status = list_file(file.data(), file.size(), sink{out, form});
    if (status == list_status::not_qelmar2 || (out == null_device && status != list_status::listed))
        __builtin_trap();
    std::clearerr(out);
    diagnostics d{"fuzz", write_diagnostics, null_device};
    convert_status converted =
        convert_file(file.data(), file.size(), targets()[size % targets().size()], out, d);
    if (converted == convert_status::not_qelmar2 ||
        (out == null_device && converted == convert_status::output_failed))
        __builtin_trap();
    std::clearerr(out);
    return 0;
}
