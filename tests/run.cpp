/*
 * Runs bash scripts against the programs under test and hands back what they did. run_script wraps
 * the caller's text in a prologue and an epilogue, saves it through scratch_file, has bash run it,
 * then reads back the two captured streams. Scratch paths come from scratch_path, which calls
 * scratch_dir, so the first one asked for makes the folder and registers its removal at exit.
 */
#include "run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"

namespace fx {

namespace {

// A variable that is set but empty counts as unset; otherwise the scratch folder would be made in
// the root directory.
std::string temp_base() {
    for (const char *name : {"TEST_TMPDIR", "TMPDIR"}) {
        const char *dir = std::getenv(name);
        if (dir != nullptr && *dir != '\0')
            return dir;
    }
    return "/tmp";
}

std::string made_scratch_dir() {
    std::string pattern = temp_base() + "/qm2txt-tests-XXXXXX";
    // mkdtemp writes the chosen letters over the XXXXXX in place, so it needs a writable buffer
    // that ends in a zero byte.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder from " + pattern);
    /* The folder's own path, as strace -P and the kernel give it: a TMPDIR that
       ends in "/" or passes through a link (macOS sets both) would be named
       otherwise. */
    return std::filesystem::canonical(path.data()).string();
}

/*
 * Made before main, so that it outlives the exit handler that removes the
 * folder it names.
 */
std::string scratch;

void remove_scratch_dir() {
    // The overload that takes an error code does not throw when a file cannot be removed; an
    // exception leaving an exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

// The suite and test names keep tests apart, but one name used twice within a test is the same
// file: each run_script call there overwrites the last one's stdout, stderr and script.sh.
std::string scratch_path(const std::string &name) {
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    std::string test = t != nullptr ? std::string(t->test_suite_name()) + "-" + t->name() : "none";
    return scratch_dir() + "/" + test + "-" + name;
}

// Gives the exit code of a command that ended normally, and -1 when a signal ended the shell.
int shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

const std::string &scratch_dir() {
    if (scratch.empty()) {
        scratch = made_scratch_dir();
        std::atexit(remove_scratch_dir);
    }
    return scratch;
}

std::string scratch_file(const std::string &name, const bytes &content) {
    std::string path = scratch_path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(content.data()),
               static_cast<std::streamsize>(content.size()));
    return path;
}

std::string shell_word(const std::string &text) {
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string(R"('\'')") : std::string(1, c);
    return word + "'";
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

run_result run_script(const std::string &script) {
    std::string out = scratch_path("stdout");
    std::string err = scratch_path("stderr");
    // A raw literal ends at its first parenthesis and quote, so the array's opening parenthesis
    // closes one literal and its closing one starts the next. The configured command between them
    // becomes array elements, which keeps a launcher and its arguments separate words.
    std::string prologue = R"(set -o pipefail
qm2txt_command=()" QM2TXT_COMMAND R"()
qm2txt() { "${qm2txt_command[@]}" "$@"; }
qm2asm_command=()" QM2ASM_COMMAND R"()
qm2asm() { "${qm2asm_command[@]}" "$@"; }
{
)";
    // The newline ends the script's last line, so a here-document's end mark or a comment there
    // cannot swallow the brace.
    std::string epilogue = "\n} </dev/null >" + shell_word(out) + " 2>" + shell_word(err) + "\n";
    std::string file = scratch_file("script.sh", text(prologue + script + epilogue));
    int status = shell("bash " + shell_word(file));
    return {status, read_file(out), read_file(err)};
}

testing::AssertionResult same_text(const std::string &actual, const std::string &expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
    // Stops at the first unequal byte or at the end of the shorter text: "abc" against "abcd"
    // gives 3. It therefore exceeds neither size, and the substr calls below stay in range.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto around = [at](const std::string &s) {
        std::size_t from = at < 40 ? 0 : at - 40;
        return testing::PrintToString(s.substr(from, 80));
    };
    return testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size()
           << " were expected, first differing at " << at << ": " << around(actual) << " where "
           << around(expected) << " was expected";
}

bool program_launched() {
    return QM2TXT_LAUNCHED != 0;
}

bool program_calls_seen() {
    return !program_launched() || QM2TXT_LAUNCHER_PASSES_SYSCALLS != 0;
}

bool machine_has(const std::string &check) {
    return shell("bash -c " + shell_word(check) + " >/dev/null 2>&1") == 0;
}

} // namespace fx
