#ifndef QM2TXT_TESTS_CONVERT_CASES_H
#define QM2TXT_TESTS_CONVERT_CASES_H

/*
 * The conversion tests' tables: one record converted for a target, and a
 * case's line for each target, checked against what the conversion writes
 * and says.
 */

#include <map>
#include <string>
#include <vector>

#include "fixture.h"

namespace convert_cases {

/* The symbols of the one-record file: K's value is known, the others' are not. */
enum : unsigned { SIZE, K, HIGH, EMPTY, WEIRD, LOWER };

/* Converts the one record for the target: the line and what is said of it, "warning: ..." or
 * "error: ...". */
std::string converted(const char *assembler, const fx::bytes &record_tokens, std::string *said);

/* The key of a rule case's line for every target that the case does not name. */
extern const char EVERY[];

struct rule_case {
    const char *what;
    fx::bytes tokens;
    /* The line for each target, by its name, or by EVERY; one that holds a finding starts with
     * "!" */
    std::map<std::string, const char *> lines;
};

/* Checks each case for every target. */
void check(const std::vector<rule_case> &cases);

} // namespace convert_cases

#endif
