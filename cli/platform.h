#ifndef QM2TXT_CLI_PLATFORM_H
#define QM2TXT_CLI_PLATFORM_H

/*
 * What the programs' entries need of the system, the one place where it
 * differs between platforms (platform.cpp): binary mode, terminals, what a
 * stream reports of its size, and the folders and files that qm2asm writes.
 */

#include <cstdint>
#include <cstdio>

/* Makes the stream pass every byte unchanged, as it is on POSIX systems. */
void use_binary_mode(std::FILE *stream);

/* A terminal, or on Windows a console. */
bool is_terminal(std::FILE *stream);

enum class size_report {
    /* A pipe, a terminal, or a file that says 0 (as /proc files do): it ends where its reads end.
     */
    no_size,
    /* A regular file of `bytes` bytes. */
    size,
    /* The system could not be asked. */
    unknown,
};

struct stream_size {
    size_report report;
    std::uint64_t bytes;
};

stream_size size_of_stream(std::FILE *stream);

/*
 * What the system knows of a file: whether it is there, whether it is a
 * folder, and the device and number under which it is kept, which two paths
 * to one file share.
 */
struct file_identity {
    bool known;
    bool folder;
    std::uint64_t device;
    std::uint64_t number;
};

/* The file that the path names, or standard input's when it is nullptr. */
file_identity identify(const char *path);

bool same_file(const file_identity &a, const file_identity &b);

/*
 * Makes the folder and those of its parents that are missing, as mkdir -p
 * does.  Returns 0 once it is a folder, else the system's error number.
 */
int make_folders(const char *path);

/*
 * Opens a file that did not exist for writing bytes, or nullptr with the
 * system's error number in *error (EEXIST if it exists).
 */
std::FILE *create_new_file(const char *path, int *error);

/* Renames the file, putting it in the place of any file of the new name; 0 or the error number. */
int replace_file(const char *from, const char *to);

#endif
