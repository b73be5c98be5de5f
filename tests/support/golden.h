#ifndef QM2TXT_TESTS_GOLDEN_H
#define QM2TXT_TESTS_GOLDEN_H

/*
 * The golden pairs in tests/fixtures: small files built by name, each with
 * its listing as written out here by hand, over the boundary cases of the
 * format (every token class, the bytes that mean nothing, keywords without
 * text, 127-byte records, damaged and cut-short files, control bytes).
 * They are the listing's table of cases: make_fixtures writes them, a unit
 * test checks that the files in the tree are still these and that the
 * library lists each as written, without reading past its end, and the
 * end-to-end, web and assembler checks read them too.
 */

#include <string>
#include <vector>

#include "fixture.h"

namespace fx {

struct golden_pair {
    std::string name;
    bytes file;
    std::string listing;
};

std::vector<golden_pair> golden_pairs();

} // namespace fx

#endif
