/*
 * Run under node when the WebAssembly build is configured: proves that musl's
 * FILE starts as format/unlocked_stdio.h reads it.  A stream with a buffer of
 * its own, written through stdio and through the inline put, across the
 * buffer's end, must hold its write pointers in that buffer and pass on every
 * byte in order.  Exits 0 if so.
 */

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "format/unlocked_stdio.h"

namespace {

char written[16];
std::size_t written_size = 0;

ssize_t keep(void *, const char *bytes, std::size_t count) {
    if (count > sizeof written - written_size)
        return -1;
    std::memcpy(written + written_size, bytes, count);
    written_size += count;
    return static_cast<ssize_t>(count);
}

} // namespace

int main() {
    static char buffer[16];
    std::FILE *f =
        fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, keep, nullptr, nullptr});
    if (f == nullptr || std::setvbuf(f, buffer, _IOFBF, sizeof buffer) != 0)
        return 1;
    std::fputc('a', f);
    const musl_file_head *head = reinterpret_cast<const musl_file_head *>(f);
    const unsigned char *start = reinterpret_cast<unsigned char *>(buffer);
    /* The byte just written lies under the write position, and the buffer ends at its end. */
    if (head->wend != start + sizeof buffer || head->wpos <= start || head->wpos >= head->wend ||
        head->wpos[-1] != 'a')
        return 1;
    for (const char *c = "bcdefghijk"; *c != '\0'; ++c)
        unlocked_putc(static_cast<unsigned char>(*c), f);
    if (std::fclose(f) != 0)
        return 1;
    return written_size == 11 && std::memcmp(written, "abcdefghijk", 11) == 0 ? 0 : 1;
}
