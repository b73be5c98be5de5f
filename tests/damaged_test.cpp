/*
 * Feeds images with broken records, tokens and symbol tables to list_image and compares the text
 * that comes back. The first test sets small images beside their full listings, the second runs
 * through the 16-bit range of symbol indexes, and the third places a symbol table where 16-bit
 * offsets cannot reach.
 */
#include <gtest/gtest.h>

#include "fixture.h"

using namespace fx;

namespace {

/*
 * Damaged files: nothing is read outside the image, and a missing byte reads
 * as 0.  The golden pairs hold more: no end marker, a record or a symbol
 * entry cut short by the image's end, and 0x7F records.
 */
TEST(Damaged, CorruptionTable) {
    // Values are read low byte first and are not bounded by their record. In the second case the
    // number token ends its record, so it takes the next length byte, 0x02, and then 0x34: 0x3402
    // is 13314. The record of that length byte still gets its own line.
    struct {
        const char *what;
        bytes image;
        std::string expected;
    } cases[] = {
        {"label index crossing its record reads the next length byte",
         source_file()
             .raw({0x81, 0x01})
             .line({})
             .end_of_lines()
             .symbol("ZERO")
             .symbol("ONE")
             .image(),
         "ONE:\t\n\t\n"},
        {"number crossing its record reads on, and the walk resumes at the next record",
         source_file()
             .line({mn::LD, op::A, COMMA, {0xE0}})
             .raw({0x02, 0x34, 0x12})
             .end_of_lines()
             .image(),
         "\tLD\tA,13314\n\t\n"},
        {"symbol token crossing its record",
         source_file()
             .line({mn::CALL, {0xC0}})
             .raw({0x01, 0x00})
             .end_of_lines()
             .symbol("ZERO")
             .symbol("ONE")
             .image(),
         "\tCALL\tONE\n\t\n"},
        {"number token as the image's last byte", bytes{0x02, 0xC7, 0xE0}, "\tDB\t0\n"},
        {"number with one value byte left", bytes{0x03, 0xC7, 0xE1, 0x34}, "\tDB\t$34\n"},
        {"label in the last byte", bytes{0x80}, ":\t\n"},
        {"label with one index byte left", bytes{0x81, 0x00}, ":\t\n"},
        {"symbol index far past a table of two",
         source_file()
             .line({mn::JP, sym(2), COMMA, sym(65535)})
             .end_of_lines()
             .symbol("A")
             .symbol("B")
             .image(),
         "\tJP\t,\n"},
        {"records of only 0x7F", bytes(3 * 128, 0x7F), "\t\n\t\n\t\n"},
        {"0x7F record cut short", bytes(100, 0x7F), "\t\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list_image(c.image), c.expected);
    }
}

TEST(Damaged, EverySymbolIndexAgainstASmallTable) {
    source_file f;
    f.end_of_lines().symbol("ZERO").symbol("ONE").symbol("TWO");
    bytes tail = f.image();
    for (unsigned index = 0; index <= 0xFFFF; ++index) {
        // The first image has no end marker, so its one record runs straight into the tail's
        // marker and table.
        bytes image = join({source_file().line({mn::JP, sym(index)}).image(), tail});
        const char *names[] = {"ZERO", "ONE", "TWO"};
        std::string expected = std::string("\tJP\t") + (index < 3 ? names[index] : "") + "\n";
        if (list_image(image) != expected) {
            ADD_FAILURE() << "symbol index " << index;
            break;
        }
    }
}

TEST(Damaged, SymbolTableBeyond64KiB) {
    source_file f;
    // Each record takes 122 bytes: a length byte, a token and 120 characters. 600 of them push the
    // table past offset 73200, and entry 9000 lies 72000 bytes further on.
    for (int i = 0; i < 600; ++i)
        f.line({comment(std::string(120, 'c'))});
    f.line({mn::CALL, sym(9000)}).end_of_lines();
    for (int i = 0; i < 9000; ++i)
        f.symbol("S" + std::to_string(i % 10000));
    f.symbol("FAR");
    bytes image = f.image();
    ASSERT_GT(image.size(), 65536u + 9000u * 8u);
    std::string listing = list_image(image);
    std::string last = "\tCALL\tFAR\n";
    // Without this check a shorter listing would wrap the subtraction below, and substr would
    // throw.
    ASSERT_GE(listing.size(), last.size());
    EXPECT_EQ(listing.substr(listing.size() - last.size()), last);
}

} // namespace
