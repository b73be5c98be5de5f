/*
 * The entry's code form, as qm2asm bin writes it: the code of one file, or
 * of each program of the entry's run, with what is said of the lines, for
 * JavaScript to read and write where the front end writes.
 */

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "code/run_code.h"
#include "convert/target.h"
#include "format/image.h"
#include "web/entry.h"

namespace {

/* The last code made: its batch (the entry's run, or one of a file alone's own) and programs. */
struct code_made {
    batch alone;
    batch *b = nullptr;
    std::vector<run_program> programs;
    std::vector<code_line> said;
};

code_made made;

ssize_t forget(void *, const char *, std::size_t count) {
    return static_cast<ssize_t>(count);
}

/* The conversions that find the warnings write their source here, which keeps nothing. */
std::FILE *discard() {
    static char buffer[16 * 1024];
    static std::FILE *stream = [] {
        std::FILE *out =
            fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, forget, nullptr, nullptr});
        if (out != nullptr)
            std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
        return out;
    }();
    return stream;
}

/* Makes the code of the run's programs, and counts what is said of its lines into its batch. */
void make_code(batch &b, const std::vector<file_bytes> &files, const run_of_files &r) {
    made.b = &b;
    made.programs = programs_of(b, r);
    made.said = said_of_run(b, files, r, made.programs, discard());
    count_said(b, made.said);
}

const run_program *program_of(int i) {
    for (const run_program &p : made.programs)
        if (static_cast<int>(p.file) == i)
            return &p;
    return nullptr;
}

/* What is said of file i's lines (of every file's, for -1) as the entry keeps a conversion's. */
bool keep_said(int i, const std::string &advice) {
    std::vector<diagnostic> records;
    for (const code_line &l : made.said)
        if (i < 0 || static_cast<int>(l.file) == i)
            records.push_back(said_record(*made.b, l));
    return entry::keep_records(const_cast<std::string *>(&advice), records.data(), records.size());
}

} // namespace

extern "C" {

/* The form that writes the code itself, as qm2asm names it, and its title. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_code_form(int title) {
    return title != 0 ? CODE_FORM.title : CODE_FORM.name;
}

/*
 * The code of the file alone, as qm2asm bin FILE writes it, the lines named
 * as `file_name`; what is said of them goes to the second output and the
 * index.  Returns the status (0, or 2 where a line is an error and there is
 * no code), -1 for a file that is not a qelmar2 file, and -2 where what is
 * said could not be kept.  The code is file 0's.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_code(const unsigned char *file, std::size_t size,
                                     const char *file_name) {
    qm2txt_release();
    source_image image{};
    if (!image_of(file, size, &image))
        return -1;
    made.alone = name_batch("", {file_name});
    const std::vector<file_bytes> files{file_bytes{file, size}};
    make_code(made.alone, files, single_run(files[0], file_name));
    return keep_said(-1, entry::no_advice) ? batch_status(made.alone) : -2;
}

/*
 * The code of each program of the run, once every file has been checked, as
 * qm2asm bin -d writes it; the number of programs.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_batch_code() {
    batch &b = entry::settled_run();
    entry::run_bytes.resize(b.files.size());
    std::vector<file_bytes> files;
    for (const std::vector<unsigned char> &bytes : entry::run_bytes)
        files.push_back(file_bytes{bytes.data(), bytes.size()});
    static include_names includes;
    includes = includes_of(b);
    make_code(b, files, folder_run(b, files, includes));
    return static_cast<int>(made.programs.size());
}

/*
 * What is said of file i's lines, or every file's for -1, into the second
 * output and the index, as a conversion's; 1 once kept.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_code_said(int i) {
    qm2txt_release();
    const bool alone = made.b == &made.alone;
    return made.b != nullptr && keep_said(i, alone ? entry::no_advice : entry::run_advice) ? 1 : 0;
}

/* File i of the last code made: -1 no program, 0 one that its errors leave no code, 1 code. */
EMSCRIPTEN_KEEPALIVE int qm2txt_code_kind(int i) {
    const run_program *p = program_of(i);
    return p == nullptr ? -1 : p->code.whole ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const unsigned char *qm2txt_code_bytes(int i) {
    const run_program *p = program_of(i);
    return p != nullptr ? p->code.bytes.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_code_size(int i) {
    const run_program *p = program_of(i);
    return p != nullptr ? p->code.bytes.size() : 0;
}

/* The address of the code's first byte. */
EMSCRIPTEN_KEEPALIVE long qm2txt_code_origin(int i) {
    const run_program *p = program_of(i);
    return p != nullptr ? p->code.origin : 0;
}

/* File i's code's name in the run's folder (NAME.bin), and its path. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_code_name(int i) {
    const batch_file *f = entry::batch_file_at(i);
    return entry::kept(f != nullptr ? code_name(*f) : "");
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_code_path(int i) {
    const batch_file *f = entry::batch_file_at(i);
    return entry::kept(f != nullptr ? code_path(entry::planned_run(), *f) : "");
}

/* The run's last line and status, once the front end has written the code or refused its file. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_code_summary() {
    return entry::kept(code_summary(entry::settled_run(), made.programs));
}

EMSCRIPTEN_KEEPALIVE int qm2txt_batch_code_status() {
    return code_status(entry::settled_run(), made.programs);
}
}
