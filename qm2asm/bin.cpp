/*
 * Makes the code of one file or of a folder's run and writes it out. Both ways go the same path: a
 * batch names the files, the run is made from their bytes, programs_of yields the code, and what
 * is said of the lines is told and counted in the batch before the status is taken from it. A
 * single file's code goes to standard output, a run's to one file for each program.
 */
#include "qm2asm/bin.h"

#include <cstdio>
#include <cstring>

#include "cli/platform.h"
#include "qm2asm/whole_file.h"

namespace {

/* Tells what is said of the lines, FILE:LINE: kind: text each, and counts them by file. */
void tell_lines(batch &b, const std::vector<code_line> &said) {
    for (const code_line &l : said)
        std::fprintf(stderr, "%s:%zu: %s: %s\n", b.files[l.file].input.c_str(), l.line,
                     kind_name(l.kind), l.text.c_str());
    count_said(b, said);
}

// The context must point to the byte vector itself, as the cast cannot check it. A short write
// gives false; an empty vector succeeds.
bool write_bytes(std::FILE *out, const void *context) {
    const auto &bytes = *static_cast<const std::vector<unsigned char> *>(context);
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

} // namespace

file_bytes bytes_of(const loaded_file &file) {
    return file_bytes{file.bytes, file.size};
}

std::vector<file_bytes> bytes_of(const std::vector<loaded_file> &files) {
    std::vector<file_bytes> bytes;
    for (const loaded_file &f : files)
        bytes.push_back(bytes_of(f));
    return bytes;
}

// Opened at the first call and kept, so all callers share one stream and must not close it.
std::FILE *discarded() {
    static std::FILE *stream = open_discarding();
    return stream;
}

// Returns -1 when standard output fails, which the caller must tell apart from a status.
int write_code_to_output(const loaded_file &file, const std::string &name) {
    batch b = name_batch("", {name});
    const std::vector<file_bytes> files{bytes_of(file)};
    const run_of_files r = single_run(files[0], name);
    const std::vector<run_program> programs = programs_of(b, r);
    tell_lines(b, said_of_run(b, files, r, programs, discarded()));
    // The caller may have made stderr fully buffered, so this puts the lines' messages out before
    // any code or a failure.
    std::fflush(stderr);
    for (const run_program &p : programs)
        if (p.code.whole && !write_bytes(stdout, &p.code.bytes))
            return -1;
    // Closing writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(stdout) != 0)
        return -1;
    return batch_status(b);
}

int write_code_to_folder(batch &b, const std::vector<loaded_file> &loaded,
                         const include_names &includes) {
    const std::vector<file_bytes> files = bytes_of(loaded);
    const run_of_files r = folder_run(b, files, includes);
    const std::vector<run_program> programs = programs_of(b, r);
    tell_lines(b, said_of_run(b, files, r, programs, discarded()));
    for (const run_program &p : programs) {
        batch_file &f = b.files[p.file];
        const std::string path = code_path(b, f);
        // A program whose code is not whole gets no file, and that is no write error.
        const int error = p.code.whole ? write_whole(path, write_bytes, &p.code.bytes) : 0;
        if (error != 0) {
            // Marked in the batch itself, before the summary and the status are taken from it; the
            // loop goes on to the other programs.
            f.refused = true;
            std::fprintf(stderr, "qm2asm: %s: %s: %s\n", path.c_str(),
                         message_text(message::cannot_write_file), std::strerror(error));
        }
    }
    std::fprintf(stderr, "qm2asm: %s\n", code_summary(b, programs).c_str());
    return code_status(b, programs);
}
