#ifndef QM2TXT_TESTS_RUN_H
#define QM2TXT_TESTS_RUN_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_texts.h"
#include "fixture.h"

namespace fx {

/* The line that names a failure. */
inline std::string failure(message m) {
    return "qm2txt: " + text_of(m) + "\n";
}

/* The two lines of a refused input that the program reports on standard output. */
inline std::string refusal(message m) {
    return failure(m) + QM2TXT_USAGE_LINE + "\n";
}

/* The example file, and the folder of golden pairs NAME.qm and NAME.asm. */
inline const std::string EXAMPLE = QM2TXT_SOURCE_DIR "/examples/hello.qm";
inline const std::string FIXTURES = QM2TXT_SOURCE_DIR "/tests/fixtures/";

/*
 * The three ways a user hands a file, $IN in the script, to a command: named,
 * standard input redirected from it, and a pipe.
 */
inline std::vector<std::string> three_inputs(const std::string &command) {
    return {command + R"( "$IN")", command + R"( <"$IN")", R"(cat "$IN" | )" + command};
}

struct run_result {
    int status;
    std::string out;
    std::string err;
};

/*
 * The folder of this run of the test binary: made fresh under TEST_TMPDIR,
 * TMPDIR or /tmp when it is first asked for, and removed with everything in
 * it when the process ends, whether its tests passed or failed.
 */
const std::string &scratch_dir();

/* A path in the scratch folder, named after the current test, holding the bytes. */
std::string scratch_file(const std::string &name, const bytes &content);

/* The text as one shell word: in single quotes, any single quote in it escaped. */
std::string shell_word(const std::string &text);

/*
 * Runs a bash script with `set -o pipefail`, standard input from /dev/null
 * unless the script says otherwise, and its standard output and error
 * captured.  In the script:
 *   qm2txt ARGS...              runs the program under test with the arguments;
 *   qm2asm ARGS...              runs the qm2asm beside it;
 *   "${qm2txt_command[@]}"      is the same command as an array, for `exec -a`
 *   "${qm2asm_command[@]}"      or a tracer placed in front of it.
 * The program is the one built here, or the command line the build was
 * configured with (QM2TXT_PROGRAM), which may start with a launcher such as wine.
 */
run_result run_script(const std::string &script);

/* Runs the script with the shell variable IN set to the path. */
inline run_result run_on(const std::string &path, const std::string &script) {
    return run_script("IN=" + shell_word(path) + "\n" + script);
}

/* Runs the program with the arguments, which the shell splits. */
inline run_result run_qm2txt(const std::string &args) {
    return run_script("qm2txt " + args);
}

/* Whether the program under test is started through a launcher. */
bool program_launched();

/*
 * Whether the program's system calls are made on this kernel, where strace,
 * /proc and resource limits see them: without a launcher, or under one that
 * passes them through (qemu's user mode).  Wine translates them.
 */
bool program_calls_seen();

/* Whether the shell command succeeds, as a test of what this machine has. */
bool machine_has(const std::string &check);

std::string read_file(const std::string &path);

/* Compares long texts; a failure shows their sizes and where they first differ, not both whole. */
testing::AssertionResult same_text(const std::string &actual, const std::string &expected);

} // namespace fx

#endif
