/*
 * Gives the programs one set of system calls, written once for Windows and once for POSIX, with
 * only the size rule and the comparison of identities shared. Failures that a caller can report
 * come back as errno numbers, on Windows translated from the system's own codes where the C
 * runtime gives none. The longest path is run_shell: it opens the streams, starts the shell in the
 * given folder, waits for it to end and turns its end into one integer.
 */
#include "cli/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

// An empty regular file gets the same answer as a pipe, so the caller has to read to the end to
// learn the length.
stream_size reported(bool regular_file, std::uint64_t bytes) {
    if (!regular_file || bytes == 0)
        return {size_report::no_size, 0};
    return {size_report::size, bytes};
}

} // namespace

// Failed lookups all carry device 0 and number 0; without the two `known` tests, two missing files
// would count as one.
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
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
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
    // Any other code becomes EIO, so a failure never turns into 0, which means success.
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
    // Access 0 is enough to ask for the attributes, and sharing everything lets a file be
    // identified while others have it open. Only this handle is closed below; the one for standard
    // input belongs to the C runtime.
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
    // "a\b\" becomes "a\b", while "C:\" keeps its separator because a colon stands before it.
    while (folder.size() > 1 && is_separator(folder.back()) && folder[folder.size() - 2] != ':')
        folder.pop_back();
    int error = 0;
    // For "C:\a\b" the separator after the colon is passed over, then "C:\a" and "C:\a\b" are
    // made. The last round, with i equal to the size, takes the whole path.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() &&
            !(is_separator(folder[i]) && !is_separator(folder[i - 1]) && folder[i - 1] != ':'))
            continue;
        // Each round overwrites the error, so a parent that exists already or cannot be made does
        // not stop the loop.
        error = _mkdir(folder.substr(0, i).c_str()) == 0 ? 0 : errno;
    }
    // What is there now decides, not what _mkdir said, so a folder that existed before is a
    // success. An EEXIST that gets past this test means that something other than a folder has the
    // name.
    struct _stat64 st;
    if (_stat64(folder.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR)
        return 0;
    return error == 0 || error == EEXIST ? ENOTDIR : error;
}

std::FILE *create_new_file(const char *path, int *error) {
    // _O_EXCL makes the test for an existing file and the creation one step, so no file is
    // overwritten even if it appears just before the call.
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    *error = fd < 0 ? errno : 0;
    std::FILE *file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    // No stream owns the descriptor here, so it is closed by hand, after errno has been saved from
    // what _close may do to it.
    if (fd >= 0 && file == nullptr) {
        *error = errno;
        _close(fd);
    }
    return file;
}

/* Windows' own rename fails where the new name exists. */
int replace_file(const char *from, const char *to) {
    // Copying is not among the flags, so a move to another volume fails, and comes back as EIO.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : error_number(GetLastError());
}

std::FILE *open_discarding() {
    return std::fopen("NUL", "wb");
}

int make_scratch_folder(std::string *path) {
    char temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    // When the buffer is too small, the call returns the size it needs and not a length, hence the
    // upper bound.
    if (length == 0 || length > MAX_PATH)
        return ENOENT;
    // Making the folder is itself the test that the name is free. Only EEXIST moves on to the next
    // number; another error would meet every name alike.
    for (unsigned n = 0; n < 1000; ++n) {
        *path = std::string(temporary) + "qm2asm-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(n);
        if (_mkdir(path->c_str()) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Only files are deleted, so a folder that holds another folder stays: RemoveDirectoryA refuses
// one that is not empty.
void remove_scratch_folder(const std::string &path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
    for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found) != 0)
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileA((path + "\\" + found.cFileName).c_str());
    // An open search keeps the folder in use, so it is closed before the folder is removed.
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    RemoveDirectoryA(path.c_str());
}

namespace {

/*
 * One word of a command line as the C runtime's parser reads it back: in
 * quotes, a quote escaped with a backslash, and the backslashes before a
 * quote or the end doubled.
 */
std::string quoted_word(const std::string &word) {
    // Backslashes are counted and held back until the character after them shows whether they must
    // be doubled.
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three, two for itself and one for the quote; one
        // before an x stays one.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote follows here, so a word ending in one backslash ends in two, and the quote
    // still closes the word.
    return text.append(backslashes * 2, '\\') + "\"";
}

// The security attributes mark the handle as one that a child process inherits; without that the
// shell could not use it.
HANDLE inheritable(const char *path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int run_shell(const char *script, const std::vector<std::string> &words, const std::string &folder,
              const std::string &output, int *error) {
    // The last "sh" becomes the script's $0, so that the first word is $1.
    std::string line = "sh -c " + quoted_word(script) + " sh";
    for (const std::string &w : words)
        line += " " + quoted_word(w);
    HANDLE out = inheritable(output.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = out;
    PROCESS_INFORMATION process{};
    // The folder is set for the child alone; this process keeps its own. CreateProcessA takes the
    // line through a writable pointer, hence &line[0].
    const BOOL started = out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE &&
                         CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &start, &process);
    *error = started ? 0 : error_number(GetLastError());
    DWORD status = 0;
    if (started) {
        // The wait has no time limit. Both handles are this process's to close, though the
        // thread's is never used.
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    return started ? static_cast<int>(status) : -1;
}

#else

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // stat follows symbolic links, so a link and its target have the same identity.
    if ((path == nullptr ? fstat(fileno(stdin), &st) : stat(path, &st)) != 0)
        return {false, false, 0, 0};
    return {true, S_ISDIR(st.st_mode) != 0, static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino)};
}

/* Each parent is made in turn; the last one's error is the reason that the folder is missing. */
int make_folders(const char *path) {
    std::string folder = path;
    int error = 0;
    // "/a//b" makes "/a" and then "/a//b": the leading slash and the second of a double one are
    // passed over.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && !(folder[i] == '/' && folder[i - 1] != '/'))
            continue;
        error = mkdir(folder.substr(0, i).c_str(), 0777) == 0 ? 0 : errno;
    }
    struct stat st;
    // As on Windows, the state after the loop decides, so a folder that was already there gives 0.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error == 0 || error == EEXIST ? ENOTDIR : error;
}

std::FILE *create_new_file(const char *path, int *error) {
    // The mode is what the umask is taken from: 0666 under 022 gives 0644.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    *error = fd < 0 ? errno : 0;
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr) {
        *error = errno;
        close(fd);
    }
    return file;
}

// rename replaces an existing file in one step, but fails with EXDEV between file systems.
int replace_file(const char *from, const char *to) {
    return std::rename(from, to) == 0 ? 0 : errno;
}

std::FILE *open_discarding() {
    return std::fopen("/dev/null", "wb");
}

int make_scratch_folder(std::string *path) {
    const char *temporary = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made in the root.
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/qm2asm-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs the string's own writable
    // bytes.
    if (mkdtemp(&pattern[0]) == nullptr)
        return errno;
    *path = pattern;
    return 0;
}

void remove_scratch_folder(const std::string &path) {
    if (DIR *folder = opendir(path.c_str())) {
        while (const dirent *entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((path + "/" + entry->d_name).c_str());
        closedir(folder);
    }
    rmdir(path.c_str());
}

namespace {

/*
 * The child's part: its folder, its standard streams, then the shell.  What
 * fails before the shell runs is written to `report`, which the shell's
 * start closes.
 */
[[noreturn]] void start_shell(char *const *argv, const std::string &folder,
                              const std::string &output, int report) {
    // Both files are opened before chdir, so a relative `output` is found from the caller's
    // folder, not from `folder`.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (chdir(folder.c_str()) == 0 && in >= 0 && out >= 0 && dup2(in, 0) >= 0 &&
        dup2(out, 1) >= 0 && dup2(out, 2) >= 0)
        execv("/bin/sh", argv);
    // Reached only when a step failed, since execv does not return once the shell runs.
    const int error = errno;
    ssize_t told = write(report, &error, sizeof error);
    (void)told;
    // _exit leaves the stdio buffers copied from the parent unflushed; exit would write their
    // contents a second time.
    _exit(127);
}

} // namespace

int run_shell(const char *script, const std::vector<std::string> &words, const std::string &folder,
              const std::string &output, int *error) {
    std::vector<std::string> args{"sh", "-c", script, "sh"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    // argv points into the strings of `args`, which must not change from here on.
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int report[2];
    // Close-on-exec lets a successful start close the child's end, which the parent sees as an end
    // of file.
    if (pipe(report) != 0 || fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    const pid_t child = fork();
    if (child == 0)
        start_shell(argv.data(), folder, output, report[1]);
    *error = child < 0 ? errno : 0;
    // The parent's own write end must go first, or the read below would never see the end of the
    // pipe.
    close(report[1]);
    int told = 0;
    // A whole int is the child's errno; nothing to read means that the shell started.
    if (child > 0 && read(report[0], &told, sizeof told) == static_cast<ssize_t>(sizeof told))
        *error = told;
    close(report[0]);
    int status = 0;
    // A wait interrupted by a signal is repeated. A child that failed before the shell is waited
    // for too, so it does not linger as a zombie.
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || *error != 0)
        return -1;
    // An exit status passes unchanged; a shell ended by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif
