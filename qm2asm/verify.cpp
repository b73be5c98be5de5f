/*
 * Assembles converted source with the target's own assembler and holds its bytes against those
 * that the run's assembly worked out. The two entry points convert the files again to learn which
 * lines were named; for standard output that also writes the source into the scratch folder.
 * Programs then go through verify_program, which calls assemble and, if that succeeds, compare. A
 * check carries the target, the scratch folder and the failure flag through these steps. start has
 * to succeed before any assembling, and finish ends either way out, clearing up and settling the
 * status.
 */
#include "qm2asm/verify.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "cli/platform.h"
#include "qm2asm/bin.h"

namespace {

/* A verify's scratch folder and whether it found a line that differs or could not run. */
struct check {
    const target &t;
    std::string scratch;
    bool failed;
};

/* What the conversion said of one file: the lines it named, and whether any stops the assembler.
 */
struct file_said {
    std::set<std::size_t> named;
    bool errors = false;
};

// A warning and an error both put their line in named, and one error is enough to set errors;
// several messages on a line count once.
file_said said_of(const std::vector<code_line> &lines) {
    file_said said;
    for (const code_line &l : lines) {
        said.named.insert(l.line);
        said.errors = said.errors || l.kind == diagnostic_kind::error;
    }
    return said;
}

std::string hex_bytes(const unsigned char *bytes, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", bytes[k]);
        text += (k == 0 ? "" : " ") + std::string(two);
    }
    return text;
}

bool read_bytes(const std::string &path, std::vector<unsigned char> *bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The iterators read the buffer without touching the stream's state, so this tells whether the
    // file opened: an empty file gives true with no bytes.
    return in.good() || in.eof();
}

/* What the assembler said, on one line in parentheses: its lines apart by "; ", cut short if long.
 */
std::string log_text(const std::string &path) {
    std::vector<unsigned char> bytes;
    read_bytes(path, &bytes);
    std::string text;
    for (unsigned char c : bytes)
        if (c == '\n')
            text += text.empty() || text.compare(text.size() - 2, 2, "; ") == 0 ? "" : "; ";
        else if (c >= ' ' && c < 0x7F)
            text += static_cast<char>(c);
    // The last newline leaves a separator behind: a log with the lines "Error 1" and "stop" has
    // become "Error 1; stop; " here and ends as " (Error 1; stop)".
    while (!text.empty() && (text.back() == ' ' || text.back() == ';'))
        text.pop_back();
    if (text.empty())
        return text;
    return " (" + (text.size() > 300 ? text.substr(0, 300) + "..." : text) + ")";
}

void tell_not_run(const check &c, const std::string &why) {
    std::fprintf(stderr, "qm2asm: --verify: %s; the command is %s, from Debian's package %s\n",
                 why.c_str(), c.t.assemble, c.t.package);
}

/*
 * Runs the target's commands on the source in the folder, its code into the
 * scratch folder.  The shell answers 127 for a command that it cannot find.
 */
bool assemble(check &c, const std::string &folder, const std::string &source, long origin,
              std::vector<unsigned char> *made) {
    const std::string code = c.scratch + "/code.bin";
    const std::string log = c.scratch + "/assembler.txt";
    int error = 0;
    const int status =
        run_shell(c.t.assemble, {source, code, std::to_string(origin)}, folder, log, &error);
    // 127 has to be tested before the other non-zero statuses, or a missing command would be told
    // as a failure on the source. The failing branches fall through to set failed.
    if (status < 0)
        tell_not_run(c, std::string("cannot run sh: ") + std::strerror(error));
    else if (status == 127)
        tell_not_run(c, std::string(c.t.title) + " is not installed" + log_text(log));
    else if (status != 0)
        tell_not_run(c, std::string(c.t.title) + " failed on " + source + " with status " +
                            std::to_string(status) + log_text(log));
    else if (!read_bytes(code, made))
        tell_not_run(c, std::string(c.t.title) + " wrote no code for " + source);
    else
        return true;
    c.failed = true;
    return false;
}

/* Names each line whose bytes are not the assembler's; `names` names the run's files. */
void compare(check &c, const program_code &code, const std::vector<unsigned char> &made,
             const std::vector<file_said> &said, const std::vector<std::string> &names) {
    for (const assembled_record &r : code.a.records) {
        // These records give nothing to compare: they follow END, did not assemble, are empty, or
        // lie on a line already named.
        if (r.after_end || r.error != assembly_error::none || r.size == 0 ||
            said[r.file].named.count(r.line) != 0)
            continue;
        // The assembler's code starts at the origin, so a record at $8003 of a program from $8000
        // is looked for at offset 3.
        const std::size_t at = static_cast<std::size_t>(r.address - code.origin);
        const unsigned char *meant = code.a.code.data() + r.first;
        // Testing the offset first keeps the subtraction from wrapping below zero. A record of 3
        // bytes at offset 4 of 6 made has 2 there, and one at offset 6 has none, told as
        // "nothing".
        const std::size_t there = at < made.size() ? std::min(r.size, made.size() - at) : 0;
        if (there == r.size && std::memcmp(made.data() + at, meant, r.size) == 0)
            continue;
        const std::string got = there == 0 ? "nothing" : hex_bytes(made.data() + at, there);
        std::fprintf(stderr, "%s:%zu: error: %s made %s here; the line means %s\n",
                     names[r.file].c_str(), r.line, c.t.name, got.c_str(),
                     hex_bytes(meant, r.size).c_str());
        c.failed = true;
    }
    // Bytes past the program's end belong to no record, so the loop above cannot see them.
    if (made.size() > code.bytes.size()) {
        const std::size_t past = made.size() - code.bytes.size();
        std::fprintf(stderr, "qm2asm: --verify: %s made %zu %s past the program's code\n", c.t.name,
                     past, past == 1 ? "byte" : "bytes");
        c.failed = true;
    }
}

/*
 * Verifies one program, whose source `source` is in the folder, unless the
 * conversion named a line of its run that stops the assembler, or its code
 * cannot be known.
 */
void verify_program(check &c, const run_program &p, const std::string &folder,
                    const std::string &source, const std::vector<file_said> &said,
                    const std::vector<std::string> &names) {
    // An error in an included file stops the assembler as well, so one such line in any file of
    // the run leaves the program out. failed is not set here, so the conversion's status stands.
    for (std::size_t f : files_of_run(p.code))
        if (said[f].errors) {
            std::fprintf(stderr, "qm2asm: %s: not verified: lines that stop %s are named\n",
                         names[p.file].c_str(), c.t.title);
            return;
        }
    if (!p.code.whole) {
        std::fprintf(stderr, "qm2asm: %s: not verified: its code cannot be known\n",
                     names[p.file].c_str());
        return;
    }
    std::vector<unsigned char> made;
    if (assemble(c, folder, source, p.code.origin, &made))
        compare(c, p.code, made, said, names);
}

bool start(check &c) {
    const int error = make_scratch_folder(&c.scratch);
    if (error != 0) {
        std::fprintf(stderr, "qm2asm: --verify: cannot make a scratch folder: %s\n",
                     std::strerror(error));
        c.failed = true;
    }
    return error == 0;
}

int finish(check &c, int status) {
    if (!c.scratch.empty())
        remove_scratch_folder(c.scratch);
    std::fflush(stderr);
    // A conversion status of 2 is kept if no check failed and becomes 1 if one did.
    return c.failed ? 1 : status;
}

} // namespace

int verify_output(const target &t, const loaded_file &file, const std::string &name, int status) {
    check c{t, std::string(), false};
    if (!start(c))
        return finish(c, status);
    const std::string source = "source.asm";
    std::FILE *out = std::fopen((c.scratch + "/" + source).c_str(), "wb");
    std::vector<file_said> said;
    if (out != nullptr) {
        said.push_back(said_of(conversion_lines(bytes_of(file), 0, t, nullptr, out)));
        // Buffered bytes may fail to reach the disk until the close, so a failed fclose is handled
        // like a file that could not be opened.
        if (std::fclose(out) != 0)
            out = nullptr;
    }
    if (out == nullptr) {
        std::fprintf(stderr, "qm2asm: --verify: cannot write the source in %s: %s\n",
                     c.scratch.c_str(), std::strerror(errno));
        c.failed = true;
        return finish(c, status);
    }
    const batch b = name_batch("", {name});
    const run_of_files r = single_run(bytes_of(file), name);
    for (const run_program &p : programs_of(b, r))
        verify_program(c, p, c.scratch, source, said, {name});
    return finish(c, status);
}

int verify_folder(const target &t, const batch &b, const std::vector<loaded_file> &files,
                  const include_names &includes, int status) {
    check c{t, std::string(), false};
    if (!start(c))
        return finish(c, status);
    // One entry for each file of the batch, so that a program's file numbers index it; refused and
    // skipped files keep an empty one.
    std::vector<file_said> said(b.files.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        names.push_back(written_path(b, b.files[i]));
        // The sources are in the folder already, so the text is thrown away and just the messages
        // are kept.
        if (!b.files[i].refused && !b.files[i].skipped)
            said[i] = said_of(conversion_lines(bytes_of(files[i]), i, t, &includes, discarded()));
    }
    const run_of_files r = folder_run(b, bytes_of(files), includes);
    for (const run_program &p : programs_of(b, r))
        if (!b.files[p.file].refused)
            verify_program(c, p, b.folder, b.files[p.file].written, said, names);
    return finish(c, status);
}
