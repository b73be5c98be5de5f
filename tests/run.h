#ifndef QM2TXT_TESTS_RUN_H
#define QM2TXT_TESTS_RUN_H

#include <string>

#include <gtest/gtest.h>

#include "fixture.h"

namespace fx {

struct run_result {
    int status;
    std::string out;
    std::string err;
};

/* A path in the test's scratch folder holding the bytes. */
std::string scratch_file(const std::string &name, const bytes &content);

/*
 * Runs a bash script in which the command qm2txt runs the program under test,
 * with standard input from /dev/null unless the script says otherwise.  The
 * program is the one built here, or the command line the build was configured
 * with, which may start with a launcher such as wine.
 */
run_result run_script(const std::string &script);

/* Runs the program with the arguments, which the shell splits. */
inline run_result run_qm2txt(const std::string &args) {
    return run_script("qm2txt " + args);
}

/* Whether the program under test is started through a launcher. */
bool program_launched();

/* Whether the shell command succeeds, as a test of what this machine has. */
bool machine_has(const std::string &check);

std::string read_file(const std::string &path);

/* Compares long texts; a failure shows their sizes and where they first differ, not both whole. */
testing::AssertionResult same_text(const std::string &actual, const std::string &expected);

} // namespace fx

#endif
