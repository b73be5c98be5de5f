#include <gtest/gtest.h>

#include "golden.h"
#include "run.h"

using namespace fx;

namespace {

/*
 * Every golden pair, as the user hands it over: the pairs hold the bytes that
 * a C library's text mode would change (CR LF, a lone CR, LF, 0x1A, NUL) and
 * every byte value, which every build must list unchanged.
 */
TEST(Bytes, EveryGoldenPairListsAsWrittenFromFileRedirectAndPipe) {
    for (const golden_pair &pair : golden_pairs()) {
        const std::string expected = read_file(FIXTURES + pair.name + ".asm");
        for (const std::string &script : three_inputs("qm2txt")) {
            SCOPED_TRACE(pair.name + ": " + script);
            run_result r = run_on(FIXTURES + pair.name + ".qm", script);
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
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
        for (const std::string &script : three_inputs("qm2txt")) {
            SCOPED_TRACE(script);
            EXPECT_EQ(run_on(path, script).out, expected);
        }
    }
}

} // namespace
