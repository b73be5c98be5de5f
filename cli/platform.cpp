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

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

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

/* Windows' stat refuses a folder's name that ends in a separator, unless it is a drive's root. */
bool make_folder(const char *path) {
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\') &&
           folder[folder.size() - 2] != ':')
        folder.pop_back();
    (void)_mkdir(folder.c_str());
    struct _stat64 st;
    return _stat64(folder.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

std::FILE *create_new_file(const char *path) {
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    std::FILE *file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        _close(fd);
    return file;
}

/* Windows' own rename fails where the new name exists. */
bool replace_file(const char *from, const char *to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

#else

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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

bool make_folder(const char *path) {
    (void)mkdir(path, 0777);
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE *create_new_file(const char *path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        close(fd);
    return file;
}

bool replace_file(const char *from, const char *to) {
    return std::rename(from, to) == 0;
}

#endif
