#ifndef QM2TXT_CLI_PLATFORM_H
#define QM2TXT_CLI_PLATFORM_H

/*
 * What the programs' entries need of the system, the one place where it
 * differs between platforms (platform.cpp): binary mode, terminals, what a
 * stream reports of its size, the folders and files that qm2asm writes, and
 * the assembler that qm2asm --verify runs.
 */

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

/* A stream that takes every byte and keeps none, or nullptr. */
std::FILE *open_discarding();

/*
 * Makes a new folder of this run's own among the system's temporary files,
 * its path in *path; 0 or the error number.
 */
int make_scratch_folder(std::string *path);

/* Removes the files in the folder, then the folder. */
void remove_scratch_folder(const std::string &path);

/*
 * Runs the shell's commands `script` with sh -c, the words as its $1, $2 and
 * so on, never read by the shell as commands: in the folder `folder`, with
 * nothing on standard input and standard output and error into the file
 * `output`.  Returns the shell's exit status (128 and the number of a
 * signal that ended it), or -1 with the system's error number in *error
 * where it could not be started.  POSIX runs /bin/sh; Windows runs the sh
 * found on PATH, as MSYS2 and Git for Windows install it.
 */
int run_shell(const char *script, const std::vector<std::string> &words, const std::string &folder,
              const std::string &output, int *error);

#endif
