#ifndef QM2TXT_TESTS_GOLDEN_H
#define QM2TXT_TESTS_GOLDEN_H

/*
 * The golden pairs in tests/fixtures: small files built by name, each with
 * its listing as written out here by hand, over the boundary cases of the
 * format (every token class, the bytes that mean nothing, keywords without
 * text, 127-byte records, damaged and cut-short files, control bytes).
 * make_fixtures writes them; a unit test checks that the files in the tree
 * are still these.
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
