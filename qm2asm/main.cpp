/*
 * qm2asm: writes qelmar2 tokenised files as source for pasmo, z80asm or GNU
 * as, and names on standard error every line that does not carry over for
 * certain.  One file's source goes to standard output; with -d DIR, each
 * file's source is written to DIR/NAME.asm.  qm2asm bin writes the code
 * itself, and --verify checks what the assembler makes of the source.  Status
 * 0: the whole source or code written, with at most warnings; 2: written, but
 * some lines are errors; 1: an input was refused or an output failed.
 */

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/exits.h"
#include "cli/platform.h"
#include "cli/source.h"
#include "convert/convert.h"
#include "disk/batch.h"
#include "messages/messages.h"
#include "qm2asm/bin.h"
#include "qm2asm/verify.h"
#include "qm2asm/whole_file.h"

namespace {

/* The source goes to standard output, so a refusal and the usage line go to standard error. */
program_voice qm2asm() {
    return program_voice{"qm2asm", qm2asm_usage(), stderr};
}

[[noreturn]] void fail_with_usage(const std::string &text) {
    exit_refused(qm2asm(), text);
}

/* What the command line asks: the assembler, the folder of -d (or nullptr) and the files. */
struct command_line {
    const char *assembler = nullptr;
    const char *folder = nullptr;
    std::vector<const char *> files;
    bool verify = false;
};

bool is(const char *arg, const char *word) {
    return std::strcmp(arg, word) == 0;
}

/* "pasmo, z80asm, gnu-as or bin", from the table. */
std::string choices() {
    std::string text;
    for (const target &t : targets())
        text += std::string(t.name) + ", ";
    return text.substr(0, text.size() - 2) + " or " + CODE_FORM.name;
}

/*
 * -h, --help, --list-targets and --version, anywhere before --, are answered on standard
 * output, whatever else the line holds; the word after -d is its folder.
 */
void answer_question(int argc, char **argv) {
    const char *answer = nullptr;
    for (int i = 1; i < argc && answer == nullptr && !is(argv[i], "--"); ++i) {
        if (is(argv[i], "-d"))
            ++i;
        else if (is(argv[i], "-h") || is(argv[i], "--help"))
            answer = qm2asm_help();
        else if (is(argv[i], "--list-targets"))
            answer = qm2asm_target_list();
        else if (is(argv[i], "--version"))
            answer = "qm2asm " QM2TXT_VERSION "\n";
    }
    if (answer == nullptr)
        return;
    std::fputs(answer, stdout);
    if (std::fclose(stdout) != 0)
        exit_output_failed(qm2asm());
    std::exit(0);
}

/* Takes the option at argv[i], and its folder; returns the index of the last word taken. */
int take_option(int argc, char **argv, int i, command_line &line) {
    if (is(argv[i], "--verify")) {
        line.verify = true;
        return i;
    }
    if (!is(argv[i], "-d"))
        fail_with_usage(message_with(message::unknown_option, {argv[i]}));
    if (line.folder != nullptr)
        fail_with_usage(message_text(message::folder_given_twice));
    if (i + 1 >= argc)
        fail_with_usage(message_text(message::folder_missing));
    line.folder = argv[i + 1];
    return i + 1;
}

/* The options may come anywhere until --; "-" alone is standard input, as a FILE. */
command_line read_command_line(int argc, char **argv) {
    command_line line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && is(argv[i], "--"))
            options = false;
        else if (options && argv[i][0] == '-' && argv[i][1] != '\0')
            i = take_option(argc, argv, i, line);
        else if (line.assembler == nullptr)
            line.assembler = argv[i];
        else
            line.files.push_back(argv[i]);
    }
    if (line.assembler == nullptr)
        fail_with_usage(message_with(message::no_assembler, {choices()}));
    const bool code = is(line.assembler, CODE_FORM.name);
    if (find_target(line.assembler) == nullptr && !code)
        fail_with_usage(
            message_with(message::unknown_assembler_named, {line.assembler, choices()}));
    if (line.verify && code)
        fail_with_usage(message_with(message::nothing_to_verify, {CODE_FORM.name}));
    if (line.folder != nullptr && line.files.empty())
        fail_with_usage(message_with(message::files_missing, {line.folder}));
    if (line.folder == nullptr && line.files.size() > 1)
        fail_with_usage(message_text(message::more_than_one_file));
    return line;
}

/* The path to open: nullptr, standard input, for "-". */
const char *input_path(const char *file) {
    return is(file, "-") ? nullptr : file;
}

/* "NAME: is a folder". */
std::string folder_text(const char *name) {
    return std::string(name) + ": " + message_text(message::is_a_folder);
}

/* The file's source, or with no target its code, on standard output; the status. */
int convert_to_output(const target *t, bool verify, const char *name) {
    static loaded_file file;
    static char buffer[64 * 1024];
    message refusal{};
    /* Code on a terminal would be bytes that it acts on, not anything to read. */
    if (t == nullptr && is_terminal(stdout))
        fail_with_usage(message_text(message::code_to_terminal));
    if (name != nullptr && identify(name).folder)
        fail_with_usage(folder_text(name));
    if (!load_input(name, &file, &refusal))
        fail_with_usage(message_text(refusal));
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    /*
     * A large file may name a line in four, so what is said goes out in
     * blocks too, in the same order; it is flushed before any failure is told.
     */
    static char said[16 * 1024];
    std::setvbuf(stderr, said, _IOFBF, sizeof said);
    const std::string shown_name = name == nullptr ? "<stdin>" : name;
    if (t == nullptr) {
        const int code_status = write_code_to_output(file, shown_name);
        if (code_status < 0)
            exit_output_failed(qm2asm());
        return code_status;
    }
    diagnostics d{shown_name.c_str(), write_diagnostics, stderr};
    convert_status status = convert_file(file.bytes, file.size, *t, stdout, d);
    if (status == convert_status::not_qelmar2)
        fail_with_usage(message_text(message::not_qelmar2_file));
    if (status == convert_status::output_failed || std::fclose(stdout) != 0)
        exit_output_failed(qm2asm());
    const int converted = d.lines_with_errors > 0 ? 2 : 0;
    return verify ? verify_output(*t, file, shown_name, converted) : converted;
}

void tell(const std::string &what, const std::string &text) {
    std::fprintf(stderr, "qm2asm: %s: %s\n", what.c_str(), text.c_str());
}

/* "cannot write file: Permission denied": the message and the system's reason. */
std::string with_reason(message m, int error) {
    return std::string(message_text(m)) + ": " + std::strerror(error != 0 ? error : EIO);
}

/* The file is refused for the reason, told with `what`: its input, or the file it could not be. */
void refuse(batch_file &f, message reason, const std::string &what, const std::string &text) {
    f.refused = true;
    f.reason = reason;
    tell(what, text);
}

void skip(batch_file &f, message reason) {
    f.skipped = true;
    f.reason = reason;
    tell(f.input, std::string(message_text(reason)) + ", " + message_text(message::skipped));
}

/* What write_whole hands to the conversion of a file into its folder. */
struct conversion_job {
    const loaded_file &file;
    const target &t;
    diagnostics &d;
    const include_names &includes;
    const run_facts &facts;
};

/* The run is assembled before any file is converted, for every address of every file. */
std::vector<run_facts> facts_of_run(const batch &b, const std::vector<loaded_file> &files,
                                    const include_names &includes) {
    std::vector<held_file> held;
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        const bool in_run = !b.files[i].refused && !b.files[i].skipped;
        held.push_back(held_file{files[i].bytes, in_run ? files[i].size : 0, b.files[i].written});
    }
    return facts_of_held(held, &includes);
}

bool write_conversion(std::FILE *out, const void *context) {
    const conversion_job &job = *static_cast<const conversion_job *>(context);
    return convert_file(job.file.bytes, job.file.size, job.t, out, job.d, &job.includes,
                        &job.facts) != convert_status::output_failed;
}

/* What is said of its lines is told once it is written. */
void write_source(batch &b, batch_file &f, const loaded_file &file, const target &t,
                  const include_names &includes, const run_facts &facts) {
    const std::string path = written_path(b, f);
    std::string said;
    diagnostics d{path.c_str(), append_diagnostics, &said};
    const conversion_job job{file, t, d, includes, facts};
    const int error = write_whole(path, write_conversion, &job);
    if (error != 0)
        return refuse(f, message::cannot_write_file, path,
                      with_reason(message::cannot_write_file, error));
    f.named_lines = d.lines_named;
    f.error_lines = d.lines_with_errors;
    std::fputs(said.c_str(), stderr);
}

/* The files named, each file once: by its path, or by the file that another path names too. */
std::vector<std::string> distinct_files(const std::vector<const char *> &files) {
    std::vector<std::string> names;
    std::vector<file_identity> seen;
    for (const char *name : files) {
        const file_identity id = identify(input_path(name));
        bool again = false;
        for (std::size_t i = 0; i < names.size() && !again; ++i)
            again = names[i] == name || same_file(seen[i], id);
        if (!again) {
            names.push_back(name);
            seen.push_back(id);
        }
    }
    return names;
}

/* Reads the file, or skips or refuses it; a file that cannot be read is named as it was given. */
void read_file(batch_file &f, loaded_file *file) {
    const char *path = input_path(f.input.c_str());
    message refusal{};
    if (path != nullptr && identify(path).folder)
        skip(f, message::is_a_folder);
    else if (load_input(path, file, &refusal))
        return;
    else if (refusal == message::not_qelmar2_file)
        skip(f, refusal);
    else
        refuse(f, refusal, f.input, message_text(refusal));
}

/* Notes where a file is at a file's written path before the run writes any. */
void note_sources_there(batch &b) {
    /* Where names are compared without regard to case, two names may reach one source. */
    std::vector<file_identity> seen;
    for (batch_file &f : b.files) {
        const file_identity id = identify(written_path(b, f).c_str());
        bool again = false;
        for (const file_identity &other : seen)
            again = again || same_file(id, other);
        f.source_there = id.known && !id.folder && !again;
        if (f.source_there)
            seen.push_back(id);
    }
}

/*
 * Every file is read before any is converted, so that an INCLUDE is known to
 * name a source of the run, and each is read once, so that a pipe is read as
 * a file is.  Only the tokenised files are given names, so that no other
 * file's name can meet theirs.
 */
int convert_to_folder(const target *t, bool verify, const char *folder,
                      const std::vector<const char *> &names) {
    static char buffer[16 * 1024];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    if (const int error = make_folders(folder)) {
        tell(folder, with_reason(message::cannot_make_folder, error));
        return 1;
    }
    batch b = name_batch(folder, distinct_files(names));
    std::vector<loaded_file> files(b.files.size(), loaded_file{nullptr, 0});
    for (std::size_t i = 0; i < b.files.size(); ++i)
        read_file(b.files[i], &files[i]);
    refuse_meeting_names(b);
    for (const batch_file &f : b.files)
        if (f.refused && f.reason == message::names_meet)
            tell(f.input + ": " + f.written, message_text(f.reason));
    const include_names includes = includes_of(b);
    note_sources_there(b);
    int status = 0;
    if (t == nullptr) {
        status = write_code_to_folder(b, files, includes);
    } else {
        const std::vector<run_facts> facts = facts_of_run(b, files, includes);
        for (std::size_t i = 0; i < b.files.size(); ++i)
            if (!b.files[i].refused && !b.files[i].skipped)
                write_source(b, b.files[i], files[i], *t, includes, facts[i]);
        std::fprintf(stderr, "qm2asm: %s\n", batch_summary(b).c_str());
        status = batch_status(b);
        if (verify)
            status = verify_folder(*t, b, files, includes, status);
    }
    for (loaded_file &f : files)
        std::free(f.bytes);
    return status;
}

} // namespace

int main(int argc, char **argv) {
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    answer_question(argc, argv);
    const command_line line = read_command_line(argc, argv);
    const target *t = find_target(line.assembler);
    if (line.folder != nullptr)
        return convert_to_folder(t, line.verify, line.folder, line.files);
    return convert_to_output(t, line.verify,
                             line.files.empty() ? nullptr : input_path(line.files[0]));
}
