#include "cli/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

stream_size reported(bool regular_file, std::uint64_t bytes) {
    if (!regular_file || bytes == 0)
        return {size_report::no_size, 0};
    return {size_report::size, bytes};
}

} // namespace

bool same_file(const file_identity &a, const file_identity &b) {
    return a.known && b.known && a.device == b.device && a.number == b.number;
}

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

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

/* The volume and index that GetFileInformationByHandle gives are Windows' device and inode. */
file_identity identity_of_handle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || GetFileInformationByHandle(h, &info) == 0)
        return {false, false, 0, 0};
    return {true, (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
            info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

/* The few reasons that MoveFileEx gives which a user can act on, as error numbers. */
int error_number(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

file_identity identify(const char *path) {
    if (path == nullptr)
        return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin))));
    /* A folder opens only with backup semantics. */
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    file_identity id = identity_of_handle(h);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return id;
}

/*
 * Each parent is made in turn, from the first part after a drive or a root;
 * Windows' stat refuses a folder's name that ends in a separator, unless it
 * is a drive's root.
 */
int make_folders(const char *path) {
    std::string folder = path;
    while (folder.size() > 1 && is_separator(folder.back()) && folder[folder.size() - 2] != ':')
        folder.pop_back();
    int error = 0;
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() &&
            !(is_separator(folder[i]) && !is_separator(folder[i - 1]) && folder[i - 1] != ':'))
            continue;
        error = _mkdir(folder.substr(0, i).c_str()) == 0 ? 0 : errno;
    }
    struct _stat64 st;
    if (_stat64(folder.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR)
        return 0;
    return error == 0 || error == EEXIST ? ENOTDIR : error;
}

std::FILE *create_new_file(const char *path, int *error) {
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    *error = fd < 0 ? errno : 0;
    std::FILE *file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) {
        *error = errno;
        _close(fd);
    }
    return file;
}

/* Windows' own rename fails where the new name exists. */
int replace_file(const char *from, const char *to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : error_number(GetLastError());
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

file_identity identify(const char *path) {
    struct stat st;
    if ((path == nullptr ? fstat(fileno(stdin), &st) : stat(path, &st)) != 0)
        return {false, false, 0, 0};
    return {true, S_ISDIR(st.st_mode) != 0, static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino)};
}

/* Each parent is made in turn; the last one's error is the reason that the folder is missing. */
int make_folders(const char *path) {
    std::string folder = path;
    int error = 0;
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !(folder[i] == '/' && folder[i - 1] != '/'))
            continue;
        error = mkdir(folder.substr(0, i).c_str(), 0777) == 0 ? 0 : errno;
    }
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error == 0 || error == EEXIST ? ENOTDIR : error;
}

std::FILE *create_new_file(const char *path, int *error) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    *error = fd < 0 ? errno : 0;
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) {
        *error = errno;
        close(fd);
    }
    return file;
}

int replace_file(const char *from, const char *to) {
    return std::rename(from, to) == 0 ? 0 : errno;
}

#endif
