/*
 * Tests the format layer below the listing: finding the symbol table, writing one name from it,
 * the token texts, and the search for bytes that act on a terminal. Small helpers wrap raw bytes
 * in a source_image, whose third value is the offset of the symbol table, so each function can be
 * called without listing a program.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "format/image.h"
#include "format/stream.h"
#include "format/tokens.h"

using namespace fx;

namespace {

std::size_t table_offset(const bytes &image) {
    return find_symbol_table(source_image{image.data(), image.size(), 0});
}

// The result is the offset just after the end marker, or one past the image's size where the walk
// meets none. The overrunning record shows that the walk trusts the length byte: 0x10 at offset 2
// leads to 2 + 1 + 16 = 19, and the marker's place adds one to give 20, though the image has 4
// bytes.
TEST(FindSymbolTable, WalksRecordsToTheEndMarker) {
    struct {
        const char *what;
        bytes image;
        std::size_t expected;
    } cases[] = {
        {"empty image", {}, 1},
        {"marker first, two entries", source_file().end_of_lines().symbol("A").symbol("B").image(),
         1},
        {"labelled record of 126 bytes",
         source_file()
             .label(0, {comment(std::string(123, 'x'))})
             .end_of_lines()
             .symbol("A")
             .image(),
         128},
        {"0x7F is a 127-byte record, not a marker",
         source_file().line({comment(std::string(126, 'x'))}).end_of_lines().symbol("A").image(),
         129},
        {"no marker: past the image", source_file().line({mn::NOP}).line({mn::RET}).image(), 5},
        {"record overrunning the image", bytes{0x01, 0xBE, 0x10, 0xBE}, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(table_offset(c.image), c.expected);
    }
}

// One byte stands before the table, hence the table offset of 1. The image must outlive the call,
// since source_image holds only a pointer to it.
std::string name_of(const bytes &table, unsigned index) {
    bytes image = join({{0xFF}, table});
    source_image img{image.data(), image.size(), 1};
    return written_by([&](std::FILE *out) {
        write_symbol_name(img, index, sink{out, byte_form::exact});
    });
}

TEST(WriteSymbolName, NameBytes) {
    struct {
        const char *what;
        bytes entry;
        std::string expected;
    } cases[] = {
        {"five letters and a zero", {'H', 'E', 'L', 'L', 'O', 0, 'X', 'Y'}, "HELLO"},
        {"bit 7 is dropped, not an end",
         {'H' | 0x80, 'E', 'L' | 0x80, 'L', 'O' | 0x80, 0, 0, 0},
         "HELLO"},
        {"all bits 7 set", {0xC8, 0xC5, 0xCC, 0xCC, 0xCF, 0x80, 0, 0}, "HELLO"},
        {"a sixth letter belongs to the name", {'H', 'E', 'L', 'L', 'O', 'S', 0, 0}, "HELLOS"},
        {"never the seventh and eighth bytes", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEF"},
        {"first byte 0x00", {0x00, 'A', 'B', 0, 0, 0, 0, 0}, ""},
        {"first byte 0x80", {0x80, 'A', 'B', 0, 0, 0, 0, 0}, ""},
        {"0x80 ends the name", {'A', 0x80, 'B', 0, 0, 0, 0, 0}, "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The entry tested is number 1, between two entries of Z, so a wrong offset or a read past
        // its eight bytes would show as a Z.
        EXPECT_EQ(name_of(join({bytes(8, 'Z'), c.entry, bytes(8, 'Z')}), 1), c.expected);
    }
}

TEST(WriteSymbolName, EntriesAtOrPastTheImageEnd) {
    // The explicit length keeps the three zeros that fill the entry to eight bytes. SEC then
    // starts entry 1 and is cut off after three bytes, while entry 2 would start at 16, past the
    // table's 11 bytes.
    bytes table = join({text(std::string("FIRST\0\0\0", 8)), text("SEC")});
    EXPECT_EQ(name_of(table, 0), "FIRST");
    EXPECT_EQ(name_of(table, 1), "SEC");
    EXPECT_EQ(name_of(table, 2), "");
    EXPECT_EQ(name_of(table, 65535), "");
}

TEST(Tables, BoundaryTexts) {
    struct {
        const char *(*table)(unsigned);
        unsigned token;
        const char *text;
    } cases[] = {
        {mnemonic_text, 0x80, "LD"},  {mnemonic_text, 0x9D, "???"},
        {mnemonic_text, 0xC4, "ORG"}, {mnemonic_text, 0xD0, "INCLUDE"},
        {mnemonic_text, 0xD1, "???"}, {operand_text, 0x80, "A"},
        {operand_text, 0x98, "$"},    {operand_text, 0x9C, "MOD"},
        {operand_text, 0x9D, "???"},  {operand_text, 0xFF, "???"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_STREQ(c.table(c.token), c.text);
    }
}

/*
 * The eight-byte scan agrees with acts_on_terminal for every byte value in
 * every place of the word, its seven neighbours plain bytes that vary from
 * case to case, so that no neighbour's sum may carry into the byte tested.
 */
TEST(Terminal, TheEightByteScanAgreesWithTheOneByteTest) {
    std::vector<char> plain;
    for (unsigned c = 0; c < 256; ++c)
        if (!acts_on_terminal(c))
            plain.push_back(static_cast<char>(c));
    // The 95 printable ASCII bytes and the tab make 96.
    ASSERT_EQ(plain.size(), 96u);
    for (std::size_t at = 0; at < 8; ++at)
        for (unsigned c = 0; c < 256; ++c) {
            char word[8];
            // 37 has no common factor with 96, so the eight picks differ: for c = 0 they are 0,
            // 37, 74, 15, 52, 89, 30 and 67.
            for (std::size_t j = 0; j < 8; ++j)
                word[j] = plain[(c + 37 * j) % plain.size()];
            word[at] = static_cast<char>(c);
            SCOPED_TRACE(testing::Message() << "byte " << c << " at " << at);
            EXPECT_EQ(holds_acting_byte(word), acts_on_terminal(c));
        }
}

} // namespace
