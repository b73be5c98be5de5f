#ifndef QM2TXT_TESTS_RUN_H
#define QM2TXT_TESTS_RUN_H

#include <string>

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
 * Runs a bash script in which "$QM2TXT" is the built program, with standard
 * input from /dev/null unless the script says otherwise.
 */
run_result run_script(const std::string &script);

/* Runs the program with the arguments, which the shell splits. */
inline run_result run_qm2txt(const std::string &args) {
    return run_script("\"$QM2TXT\" " + args);
}

std::string read_file(const std::string &path);

} // namespace fx

#endif
