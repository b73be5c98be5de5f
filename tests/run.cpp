#include "run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "program.h"

namespace fx {

namespace {

std::string scratch_path(const std::string &name) {
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "qm2txt-" + t->test_suite_name() + "-" + t->name() + "-" + name;
}

int shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string scratch_file(const std::string &name, const bytes &content) {
    std::string path = scratch_path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(content.data()),
               static_cast<std::streamsize>(content.size()));
    return path;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

run_result run_script(const std::string &script) {
    std::string out = scratch_path("stdout");
    std::string err = scratch_path("stderr");
    std::string file =
        scratch_file("script.sh", text("set -o pipefail\nqm2txt_command=(" QM2TXT_COMMAND
                                       ")\nqm2txt() { \"${qm2txt_command[@]}\" \"$@\"; }\n{\n" +
                                       script + "\n} </dev/null >'" + out + "' 2>'" + err + "'\n"));
    int status = shell("bash '" + file + "'");
    return {status, read_file(out), read_file(err)};
}

testing::AssertionResult same_text(const std::string &actual, const std::string &expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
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

bool machine_has(const std::string &check) {
    return shell("bash -c '" + check + "' >/dev/null 2>&1") == 0;
}

} // namespace fx
