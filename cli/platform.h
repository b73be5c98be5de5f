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

/* Makes the folder unless it is one already; false if it is not one afterwards. */
bool make_folder(const char *path);

/* Opens a file that did not exist for writing bytes, or nullptr if it exists or cannot be made. */
std::FILE *create_new_file(const char *path);

/* Renames the file, putting it in the place of any file of the new name. */
bool replace_file(const char *from, const char *to);

#endif
