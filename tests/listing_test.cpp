#include <gtest/gtest.h>

#include "fixture.h"

using namespace fx;

/*
 * The listing's cases of every token class and line shape are the golden
 * pairs (tests/support/golden.cpp); here is what a pair cannot show.
 */

/* Every front end hands over the whole file: only one that starts with the magic byte is listed. */
TEST(ListFile, OnlyAQelmar2FileIsListed) {
    struct {
        bytes file;
        list_status status;
    } cases[] = {
        {{}, list_status::not_qelmar2},      {{0x00, 0xFF}, list_status::not_qelmar2},
        {{0xFE}, list_status::not_qelmar2},  {{0xFD}, list_status::listed},
        {{0xFD, 0xFF}, list_status::listed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.size());
        /* One byte past the end is there to be misread, never to be listed. */
        bytes held = join({c.file, {0xFD, 0x01, 0xC9}});
        list_status status = list_status::listed;
        std::string written = written_by([&](std::FILE *out) {
            status = list_file(held.data(), c.file.size(), sink{out, byte_form::exact});
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(written, "");
    }
}

/* The last flush is the listing's last write, and may be the only one that fails. */
TEST(ListFile, AFailedLastFlushIsReported) {
    std::FILE *full = std::fopen("/dev/full", "w");
    if (full == nullptr)
        GTEST_SKIP() << "this machine has no /dev/full";
    static char buffer[1 << 16];
    std::setvbuf(full, buffer, _IOFBF, sizeof buffer);
    bytes file = join({{0xFD}, source_file().line({mn::NOP}).end_of_lines().image()});
    EXPECT_EQ(list_file(file.data(), file.size(), sink{full, byte_form::exact}),
              list_status::output_failed);
    std::fclose(full);
}

TEST(VisibleForm, BytesATerminalWouldActOn) {
    struct {
        unsigned byte;
        const char *shown;
    } cases[] = {
        {0x00, "\\x00"}, {0x07, "\\x07"}, {0x08, "\\x08"}, {0x09, "\t"},    {0x0A, "\\x0A"},
        {0x0D, "\\x0D"}, {0x1A, "\\x1A"}, {0x1B, "\\x1B"}, {0x1F, "\\x1F"}, {0x20, " "},
        {0x5C, "\\"},    {0x7E, "~"},     {0x7F, "\\x7F"}, {0x80, "\\x80"}, {0x9B, "\\x9B"},
        {0x9D, "\\x9D"}, {0xC3, "\\xC3"}, {0xFF, "\\xFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byte);
        std::string one(1, static_cast<char>(c.byte));
        source_file f = source_file().line({mn::DB, str(one), comment(one)});
        EXPECT_EQ(list(f, byte_form::visible),
                  std::string("\tDB\t\"") + c.shown + "\"\t; " + c.shown + "\n");
        EXPECT_EQ(list(f, byte_form::exact), "\tDB\t\"" + one + "\"\t; " + one + "\n");
    }
}

TEST(VisibleForm, SymbolNamesAndTheListingsOwnText) {
    source_file f = source_file()
                        .label(0, {mn::LD, op::A, COMMA, hex(0x1B), comment("\x1B[2J")})
                        .line({mn::JP, sym(1)})
                        .line({comment("ok")})
                        .end_of_lines()
                        .symbol("\x1B]2;\x87")
                        .symbol("\x9B"
                                "31m");
    EXPECT_EQ(list(f, byte_form::visible), "\\x1B]2;\\x07:\tLD\tA,$1B\t; \\x1B[2J\n"
                                           "\tJP\t\\x1B31m\n"
                                           "; ok\n");
}
