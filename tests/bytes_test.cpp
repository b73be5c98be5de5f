#include <gtest/gtest.h>

#include "fixture.h"
#include "run.h"

using namespace fx;

namespace {

/*
 * Bytes that a C library's text mode would change: CR LF, a lone CR, LF,
 * 0x1A (end of file to MS-DOS) and NUL, in strings, comments, numbers and
 * length bytes.  Every build must list them unchanged.
 */
bytes text_mode_traps() {
    return source_file()
        .line({mn::DB, str("CR LF\r\nhere"), comment("and\r\nhere")})
        .line({mn::DB, str("lone\rCR"), comment("lone\rCR")})
        .line({mn::DB, str("new\nline"), comment("new\nline")})
        .line({mn::DB, str("end\x1A"), comment("\x1A of file")})
        .line({mn::DB, str(std::string("nul\0byte", 8)), comment(std::string("\0", 1))})
        .line({mn::LD, op::HL, COMMA, hex(0x0A0D)})
        .line({mn::LD, op::DE, COMMA, hex(0x1A1A)})
        .line({mn::DW, dec(0x0A0D), COMMA, bin(0x1A1A)})
        .line({MINUS, hex(0x0D0A), comment("0D 0A")})
        .line(
            {comment("\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A"
                     "\x1A\x1A\x1A\x1A\x1A\x1A")})
        .label(0, {mn::RET})
        .end_of_lines()
        .symbol("CR\rLF")
        .file();
}

const char TRAPS_LISTING[] = "\tDB\t\"CR LF\r\nhere\"\t; and\r\nhere\n"
                             "\tDB\t\"lone\rCR\"\t; lone\rCR\n"
                             "\tDB\t\"new\nline\"\t; new\nline\n"
                             "\tDB\t\"end\x1A\"\t; \x1A of file\n"
                             "\tDB\t\"nul\0byte\"\t; \0\n"
                             "\tLD\tHL,$0A0D\n"
                             "\tLD\tDE,$1A1A\n"
                             "\tDW\t2573,%0001101000011010\n"
                             "\t-$0D0A; 0D 0A\n"
                             "; \x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A"
                             "\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\x1A\n"
                             "CR\rLF:\tRET\t\n";

TEST(Bytes, TextModeTrapsListUnchangedFromFileRedirectAndPipe) {
    std::string path = scratch_file("traps.qm", text_mode_traps());
    for (const char *script : {R"(qm2txt "$IN")", R"(qm2txt <"$IN")", R"(cat "$IN" | qm2txt)"}) {
        SCOPED_TRACE(script);
        run_result r = run_on(path, script);
        EXPECT_EQ(r.out, std::string(TRAPS_LISTING, sizeof TRAPS_LISTING - 1));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

/* First length bytes LF, CR and 0x1A, which text mode would merge, drop or read as the end. */
TEST(Bytes, LengthBytesThatTextModeWouldEat) {
    for (unsigned length : {0x0A, 0x0D, 0x1A}) {
        SCOPED_TRACE(length);
        bytes file = source_file()
                         .line({comment(std::string(length - 1, 'x'))})
                         .line({mn::NOP})
                         .end_of_lines()
                         .file();
        ASSERT_EQ(file[1], length);
        std::string path = scratch_file("length.qm", file);
        std::string expected = "; " + std::string(length - 1, 'x') + "\n\tNOP\t\n";
        for (const char *script : {R"(qm2txt <"$IN")", R"(cat "$IN" | qm2txt)"}) {
            SCOPED_TRACE(script);
            EXPECT_EQ(run_on(path, script).out, expected);
        }
    }
}

} // namespace
