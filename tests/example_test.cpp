/*
 * Compares the shipped example files byte for byte with what the builders make now, then lists the
 * example cut at each possible length. Cuts grow by one byte, so each listing's line count is
 * checked against the one before and against the whole.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "example_program.h"
#include "run.h"

using namespace fx;

namespace {

TEST(Example, ShippedFileIsTheBuildersProgram) {
    bytes program = example_program();
    EXPECT_EQ(read_file(EXAMPLE), std::string(program.begin(), program.end()));
}

TEST(Example, ShippedDiskIsTheBuildersFiles) {
    for (const disk_file &f : disk_files())
        EXPECT_EQ(read_file(QM2TXT_SOURCE_DIR "/examples/disk/" + std::string(f.name)),
                  std::string(f.content.begin(), f.content.end()))
            << f.name;
}

std::size_t line_count(const std::string &listing) {
    return static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n'));
}

/* The example is ASCII, so no listing of a part of it may hold the byte kept past its end. */
TEST(Example, EveryTruncationListsCleanly) {
    bytes image = source_file().raw(example_program()).image();
    // The program came in as a whole file, and list_image takes the bytes after the magic byte.
    image.erase(image.begin());
    std::size_t whole = line_count(list_image(image));
    std::size_t previous = 0;
    for (std::size_t cut = 0; cut <= image.size(); ++cut) {
        std::string listing = list_image(bytes(image.begin(), image.begin() + cut));
        ASSERT_EQ(listing.find(static_cast<char>(PAST_THE_END)), std::string::npos)
            << "cut at " << cut;
        std::size_t lines = line_count(listing);
        ASSERT_GE(lines, previous) << "cut at " << cut;
        ASSERT_LE(lines, whole) << "cut at " << cut;
        previous = lines;
    }
    // The last cut is the full image, so the count must have reached the whole.
    EXPECT_EQ(previous, whole);
}

} // namespace
