#include "run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace fx {

namespace {

std::string scratch_path(const std::string &name) {
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "qm2txt-" + t->test_suite_name() + "-" + t->name() + "-" + name;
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
        scratch_file("script.sh", text("set -o pipefail\n{\n" + script + "\n} </dev/null >'" + out +
                                       "' 2>'" + err + "'\n"));
    int status = std::system(("QM2TXT='" QM2TXT_PATH "' bash '" + file + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

} // namespace fx
