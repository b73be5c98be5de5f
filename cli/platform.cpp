#include "cli/platform.h"

#include <sys/stat.h>

namespace {

stream_size reported(bool regular_file, std::uint64_t bytes) {
    if (!regular_file || bytes == 0)
        return {size_report::no_size, 0};
    return {size_report::size, bytes};
}

} // namespace

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>

/* Text mode would turn LF into CR LF on output and stop input at a 0x1A byte. */
void use_binary_mode(std::FILE *stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

bool is_terminal(std::FILE *stream) {
    return _isatty(_fileno(stream)) != 0;
}

stream_size size_of_stream(std::FILE *stream) {
    struct _stat64 st;
    if (_fstat64(_fileno(stream), &st) != 0)
        return {size_report::unknown, 0};
    return reported((st.st_mode & _S_IFMT) == _S_IFREG, static_cast<std::uint64_t>(st.st_size));
}

#else

#include <unistd.h>

void use_binary_mode(std::FILE *) {}

bool is_terminal(std::FILE *stream) {
    return isatty(fileno(stream)) != 0;
}

stream_size size_of_stream(std::FILE *stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0)
        return {size_report::unknown, 0};
    return reported(S_ISREG(st.st_mode) != 0, static_cast<std::uint64_t>(st.st_size));
}

#endif
