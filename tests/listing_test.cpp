#include <gtest/gtest.h>

#include "fixture.h"

using namespace fx;

namespace {

/* A file of the given records, the end marker and three symbols. */
std::string listing_of(source_file f) {
    return list(f.end_of_lines().symbol("START").symbol("LOOP").symbol("BUF"));
}

struct line_case {
    const char *what;
    source_file records;
    std::string expected;
};

void check(const std::vector<line_case> &cases) {
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listing_of(c.records), c.expected);
    }
}

TEST(Listing, LineShapes) {
    check({
        {"label, empty statement", source_file().label(0, {}), "START:\t\n"},
        {"no label, empty statement", source_file().line({}), "\t\n"},
        {"comment only", source_file().line({comment("hello")}), "; hello\n"},
        {"label and comment", source_file().label(0, {comment("entry")}), "START:; entry\n"},
        {"label and bare comment token", source_file().label(0, {comment("")}), "START:; \n"},
        {"mnemonic with operands", source_file().line({mn::LD, op::A, COMMA, op::C}),
         "\tLD\tA,C\n"},
        {"operands and comment", source_file().line({mn::LD, op::A, COMMA, op::B, comment("copy")}),
         "\tLD\tA,B\t; copy\n"},
        {"mnemonic alone", source_file().line({mn::NOP}), "\tNOP\t\n"},
        {"mnemonic alone with comment", source_file().line({mn::RET, comment("done")}),
         "\tRET\t\t; done\n"},
        {"label, mnemonic, operand", source_file().label(1, {mn::DJNZ, sym(1)}),
         "LOOP:\tDJNZ\tLOOP\n"},
        {"number then comment", source_file().line({dec(5), comment("n")}), "\t5; n\n"},
        {"index register operand",
         source_file().line({mn::LD, op::A, COMMA, LPAREN, op::IX, PLUS, dec(5), RPAREN}),
         "\tLD\tA,(IX+5)\n"},
    });
}

TEST(Listing, OneLinePerRecordAndNeverTheSymbolTable) {
    source_file f;
    f.line({}).line({comment("x")}).label(2, {}).line({mn::RET});
    EXPECT_EQ(listing_of(f), "\t\n; x\nBUF:\t\n\tRET\t\n");
}

TEST(Listing, PositionRule) {
    check({
        {"LD A,C from 0x80 0x80 0x02 0x82", source_file().line({{0x80}, {0x80}, {0x02}, {0x82}}),
         "\tLD\tA,C\n"},
        {"0xC0 is RLCA first and a symbol after", source_file().line({{0xC0}, {0xC0, 0x01, 0x00}}),
         "\tRLCA\tLOOP\n"},
        {"a number before the first keyword does not count", source_file().line({dec(7), mn::LD}),
         "\t7LD\t\n"},
        {"operators and strings before the keyword do not count",
         source_file().line({COMMA, str("s"), mn::NOP, op::A}), "\t,\"s\"NOP\tA\n"},
        {"register C and condition C", source_file().line({mn::JP, op::CY, COMMA, op::C}),
         "\tJP\tC,C\n"},
        {"word operators",
         source_file().line({mn::LD, op::A, COMMA, dec(5), op::AND, dec(3), op::XOR, dec(1), op::OR,
                             op::HERE, op::MOD, dec(2)}),
         "\tLD\tA,5AND3XOR1OR$MOD2\n"},
        {"the same values as mnemonics",
         source_file().line({mn::AND}).line({mn::XOR}).line({mn::OR}),
         "\tAND\t\n\tXOR\t\n\tOR\t\n"},
        {"the table's own ??? at 0x9D", source_file().line({{0x9D}}), "\t???\t\n"},
        {"first directive and last mnemonic",
         source_file().line({mn::ORG}).line({mn::INCLUDE, str("lib")}),
         "\tORG\t\n\tINCLUDE\t\"lib\"\n"},
    });
}

TEST(Listing, KeywordsWithoutTextWriteQuestionMarks) {
    check({
        {"mnemonics past INCLUDE",
         source_file().line({{0xD1}, op::A}).line({{0xFF}}).line({{0xDF}, comment("c")}),
         "\t???\tA\n\t???\t\n\t???\t\t; c\n"},
        {"operands past MOD",
         source_file().line(
             {mn::LD, {0x9D}, {0x9E}, {0x9F}, COMMA, {0xA0}, {0xD0}, {0xF0}, {0xFF}}),
         "\tLD\t?????????,????????????\n"},
    });
}

TEST(Listing, OperatorsAndMeaninglessBytes) {
    check({
        {"both values of every operator",
         source_file().line({mn::DB,
                             {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                              0x0D, 0x0E, 0x0F, 0x10, 0x11}}),
         "\tDB\t,,))((++--**//^^\n"},
        {"bytes that mean nothing take one byte each",
         source_file().line({mn::LD, {0x00}, op::A, {0x41}, COMMA, {0x27}, {0x12}, op::B, {0x7F}}),
         "\tLD\tA,B\n"},
    });
}

TEST(Listing, StringsAndCommentsAreRaw) {
    check({
        {"closed string", source_file().line({mn::DB, str("Hi, there"), COMMA, dec(0)}),
         "\tDB\t\"Hi, there\",0\n"},
        {"string bytes are not tokens",
         source_file().line({mn::DB, str(std::string("a\x01\xC0\xE0\x00z", 6))}),
         std::string("\tDB\t\"a\x01\xC0\xE0\x00z\"\n", 13)},
        {"unclosed string runs to the record's end",
         source_file().line({mn::DB, unclosed_str("abc;")}).line({mn::NOP}),
         "\tDB\t\"abc;\n\tNOP\t\n"},
        {"quote as the record's last byte", source_file().line({mn::DB, {0x22}}), "\tDB\t\"\n"},
        {"comment bytes all eight bits",
         source_file().line({mn::NOP, comment(std::string("caf\xE9 \"q\" \x00\x01\xFF", 12))}),
         std::string("\tNOP\t\t; caf\xE9 \"q\" \x00\x01\xFF\n", 21)},
    });
}

TEST(Listing, RecordBoundaries) {
    check({
        {"empty record before a one-byte record", source_file().line({}).line({mn::RET}),
         "\t\n\tRET\t\n"},
        {"label with empty statement before RET", source_file().label(0, {}).line({mn::RET}),
         "START:\t\n\tRET\t\n"},
        {"longest labelled record", source_file().label(2, {mn::DEFM, str(std::string(121, 'x'))}),
         "BUF:\tDEFM\t\"" + std::string(121, 'x') + "\"\n"},
        {"127-byte unlabelled record",
         source_file().line({comment(std::string(126, 'c'))}).line({mn::EI}),
         "; " + std::string(126, 'c') + "\n\tEI\t\n"},
    });
}

} // namespace

/* The form for a terminal: what the file brings is shown, what the listing writes is not. */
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
