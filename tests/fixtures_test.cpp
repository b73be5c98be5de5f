#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "golden.h"
#include "run.h"

using namespace fx;

namespace {

std::set<std::string> files_in(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

/* The folder holds exactly the builder's pairs, as it builds them now: make_fixtures writes them.
 */
TEST(Fixtures, TheTreesPairsAreTheBuilders) {
    std::set<std::string> expected;
    for (const golden_pair &pair : golden_pairs()) {
        SCOPED_TRACE(pair.name);
        expected.insert({pair.name + ".qm", pair.name + ".asm"});
        EXPECT_EQ(read_file(FIXTURES + pair.name + ".qm"),
                  std::string(pair.file.begin(), pair.file.end()));
        EXPECT_EQ(read_file(FIXTURES + pair.name + ".asm"), pair.listing);
    }
    EXPECT_EQ(files_in(FIXTURES), expected)
        << "make them again: cmake --build build --target fixtures";
}

/* A byte past each file's end is there to be misread, never to be listed. */
TEST(Fixtures, TheLibraryListsEachAsWritten) {
    for (const golden_pair &pair : golden_pairs()) {
        SCOPED_TRACE(pair.name);
        bytes held = join({pair.file, {PAST_THE_END}});
        std::string listing = written_by([&](std::FILE *out) {
            EXPECT_EQ(list_file(held.data(), pair.file.size(), sink{out, byte_form::exact}),
                      list_status::listed);
        });
        EXPECT_EQ(listing, pair.listing);
    }
}

} // namespace
