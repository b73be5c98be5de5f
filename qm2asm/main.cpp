/*
 * qm2asm: writes qelmar2 tokenised files as source for pasmo, z80asm or GNU
 * as, and names on standard error every line that does not carry over for
 * certain.  One file's source goes to standard output; with -d DIR, each
 * file's source is written to DIR/NAME.asm.  Status 0: every line carried
 * over; 2: some lines are named; 1: an input was refused or an output failed.
 */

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

namespace {

/* The source goes to standard output, so a refusal and the usage line go to standard error. */
program_voice qm2asm() {
    return program_voice{"qm2asm", qm2asm_usage(), stderr};
}

[[noreturn]] void fail_with_usage(message m) {
    exit_refused(qm2asm(), m);
}

/* --help and --version, alone, are answered on standard output. */
void answer_question(int argc, char **argv) {
    if (argc != 2)
        return;
    const char *answer = std::strcmp(argv[1], "--help") == 0      ? qm2asm_help()
                         : std::strcmp(argv[1], "--version") == 0 ? "qm2asm " QM2TXT_VERSION "\n"
                                                                  : nullptr;
    if (answer == nullptr)
        return;
    std::fputs(answer, stdout);
    if (std::fclose(stdout) != 0)
        exit_output_failed(qm2asm());
    std::exit(0);
}

/* qm2asm ASSEMBLER -d DIR FILE...: the form that writes into a folder. */
bool is_folder_run(int argc, char **argv) {
    return argc >= 3 && std::strcmp(argv[2], "-d") == 0;
}

const target &target_of(int argc, char **argv) {
    if (argc < 2 || (is_folder_run(argc, argv) ? argc < 5 : argc > 3))
        fail_with_usage(message::syntax_error);
    const target *t = find_target(argv[1]);
    if (t == nullptr)
        fail_with_usage(message::unknown_assembler);
    return *t;
}

int convert_to_output(const target &t, const char *name) {
    static loaded_file file;
    static char buffer[64 * 1024];
    message refusal{};
    if (!load_input(name, &file, &refusal))
        fail_with_usage(refusal);
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    /*
     * A large file may name a line in four, so what is said goes out in
     * blocks too, in the same order; it is flushed before any failure is told.
     */
    static char said[16 * 1024];
    std::setvbuf(stderr, said, _IOFBF, sizeof said);
    diagnostics d{name == nullptr ? "<stdin>" : name, write_diagnostics, stderr};
    convert_status status = convert_file(file.bytes, file.size, t, stdout, d);
    if (status == convert_status::not_qelmar2)
        fail_with_usage(message::not_qelmar2_file);
    if (status == convert_status::output_failed || std::fclose(stdout) != 0)
        exit_output_failed(qm2asm());
    return status == convert_status::named ? 2 : 0;
}

void tell_refused(const std::string &what, message reason) {
    std::fprintf(stderr, "qm2asm: %s: %s\n", what.c_str(), message_text(reason));
}

/* The file is refused for the reason, told with `what`: its input, or the file it could not be. */
void refuse(batch_file &f, message reason, const std::string &what) {
    f.refused = true;
    f.reason = reason;
    tell_refused(what, reason);
}

/* A file beside the final one that no other run is writing. */
std::FILE *create_temporary(const std::string &path, std::string *temporary) {
    for (int n = 1; n <= 100; ++n) {
        *temporary = path + ".part" + std::to_string(n);
        if (std::FILE *out = create_new_file(temporary->c_str()))
            return out;
    }
    return nullptr;
}

/*
 * The file's source goes to a temporary file that takes the final name only
 * once it is whole, so that a failure leaves no part of a source under it.
 * What is said of its lines is told once it is written.
 */
void write_source(batch &b, batch_file &f, const loaded_file &file, const target &t,
                  const include_names &includes) {
    static char buffer[64 * 1024];
    const std::string path = written_path(b, f);
    std::string temporary, said;
    std::FILE *out = create_temporary(path, &temporary);
    bool written = false;
    diagnostics d{path.c_str(), append_diagnostics, &said};
    if (out != nullptr) {
        std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
        written = convert_file(file.bytes, file.size, t, out, d, &includes) !=
                  convert_status::output_failed;
        written = std::fclose(out) == 0 && written && replace_file(temporary.c_str(), path.c_str());
        if (!written)
            std::remove(temporary.c_str());
    }
    if (!written)
        return refuse(f, message::cannot_write_file, path);
    f.named_lines = d.lines_named;
    std::fputs(said.c_str(), stderr);
}

/*
 * Every file is read before any is converted, so that an INCLUDE is known to
 * name a source of the run, and each is read once, so that a pipe is read as
 * a file is.
 */
int convert_to_folder(const target &t, const char *folder, int count, char **names) {
    static char buffer[16 * 1024];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    batch b = plan_batch(folder, std::vector<std::string>(names, names + count));
    if (!make_folder(folder)) {
        tell_refused(folder, message::cannot_make_folder);
        return 1;
    }
    std::vector<loaded_file> files(b.files.size(), loaded_file{nullptr, 0});
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        message refusal{};
        if (b.files[i].refused)
            tell_refused(b.files[i].input + ": " + b.files[i].written, b.files[i].reason);
        else if (!load_input(b.files[i].input.c_str(), &files[i], &refusal))
            refuse(b.files[i], refusal, b.files[i].input);
    }
    const include_names includes = includes_of(b);
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        if (!b.files[i].refused)
            write_source(b, b.files[i], files[i], t, includes);
        std::free(files[i].bytes);
    }
    std::fprintf(stderr, "qm2asm: %s\n", batch_summary(b).c_str());
    return batch_status(b);
}

} // namespace

int main(int argc, char **argv) {
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    answer_question(argc, argv);
    const target &t = target_of(argc, argv);
    if (is_folder_run(argc, argv))
        return convert_to_folder(t, argv[3], argc - 4, argv + 4);
    return convert_to_output(t, argc < 3 ? nullptr : argv[2]);
}
