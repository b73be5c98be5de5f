/*
 * Checks how number tokens are written in decimal, hex and binary, first through write_number
 * alone on values around the points where the width changes, then inside whole tokenized lines
 * passed to list. The first test goes through number_text, which captures what is written to a
 * stream; the second builds a source_file, so the separators and tokens around the numbers count
 * too.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "format/tokens.h"
#include "listing/listing.h"

using namespace fx;

namespace {

std::string number_text(unsigned token, unsigned value) {
    return written_by(
        [&](std::FILE *out) { write_number(token, static_cast<std::uint16_t>(value), out); });
}

TEST(Number, FormsAtTheirBoundaries) {
    // Hex and binary have two widths, chosen by whether the value fits in a byte: 255 is $FF or 8
    // binary digits, 256 is $0100 or 16. Decimal is not padded.
    struct {
        unsigned token;
        unsigned value;
        const char *expected;
    } cases[] = {
        {TOK_DECIMAL, 0, "0"},
        {TOK_DECIMAL, 10, "10"},
        {TOK_DECIMAL, 255, "255"},
        {TOK_DECIMAL, 256, "256"},
        {TOK_DECIMAL, 257, "257"},
        {TOK_DECIMAL, 9999, "9999"},
        {TOK_DECIMAL, 10000, "10000"},
        {TOK_DECIMAL, 65535, "65535"},
        {TOK_HEX, 0, "$00"},
        {TOK_HEX, 10, "$0A"},
        {TOK_HEX, 255, "$FF"},
        {TOK_HEX, 256, "$0100"},
        {TOK_HEX, 257, "$0101"},
        {TOK_HEX, 0xBEEF, "$BEEF"},
        {TOK_HEX, 65535, "$FFFF"},
        {TOK_BINARY, 0, "%00000000"},
        {TOK_BINARY, 5, "%00000101"},
        {TOK_BINARY, 255, "%11111111"},
        {TOK_BINARY, 256, "%0000000100000000"},
        {TOK_BINARY, 0x8001, "%1000000000000001"},
        {TOK_BINARY, 65535, "%1111111111111111"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(number_text(c.token, c.value), c.expected);
    }
}

TEST(Number, InsideLines) {
    source_file f;
    f.line({mn::LD, op::A, COMMA, dec(5)})
        .line({mn::LD, LPAREN, op::IX, PLUS, dec(5), RPAREN, COMMA, hex(0x3F)})
        .line({mn::LD, op::HL, COMMA, hex(0x4000), comment("screen")})
        .line({mn::AND, bin(0x0F)})
        .line({hex(0xC000), mn::DW, bin(0x1234)})
        .line({mn::DW, dec(1), COMMA, hex(1), COMMA, bin(1)})
        .end_of_lines();
    EXPECT_EQ(list(f), "\tLD\tA,5\n"
                       "\tLD\t(IX+5),$3F\n"
                       "\tLD\tHL,$4000\t; screen\n"
                       "\tAND\t%00001111\n"
                       "\t$C000DW\t%0001001000110100\n"
                       "\tDW\t1,$01,%00000001\n");
}

} // namespace
