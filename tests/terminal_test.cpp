#include <gtest/gtest.h>

#include "fixture.h"
#include "run.h"

using namespace fx;
using namespace std::string_literals;

namespace {

/*
 * A comment that would clear the screen, retitle the window and print a fake
 * line; a string with BEL, CR, NUL, 0x1A and DEL; a name with ESC and BEL;
 * 0x9B, the 8-bit CSI.
 */
bytes hostile_file() {
    return source_file()
        .label(0, {mn::DB, str("\a\rA\0\x1A\x7F"s),
                   comment("\x1B]2;PWNED\a\x1B[2J\x1B[H\x1B[31mfake")})
        .line({mn::JP, sym(0),
               comment("\x9B"
                       "2J \xE9")})
        .end_of_lines()
        .symbol("\x1B\x87X")
        .file();
}

const std::string EXACT =
    "\x1B\x07X:\tDB\t\"\a\rA\0\x1A\x7F\"\t; \x1B]2;PWNED\a\x1B[2J\x1B[H\x1B[31mfake\n"
    "\tJP\t\x1B\x07X\t; \x9B"
    "2J \xE9\n"s;
const std::string SHOWN = "\\x1B\\x07X:\tDB\t\"\\x07\\x0DA\\x00\\x1A\\x7F\"\t; "
                          "\\x1B]2;PWNED\\x07\\x1B[2J\\x1B[H\\x1B[31mfake\n"
                          "\tJP\t\\x1B\\x07X\t; \\x9B2J \\xE9\n";

/* Runs the program with its standard output on a pseudo-terminal, and writes what it wrote. */
const std::string ON_A_TERMINAL = std::string("python3 ") + QM2TXT_SOURCE_DIR +
                                  R"(/tests/on_terminal.py "${qm2txt_command[@]}" "$IN")";

/* Why the program cannot be given a pseudo-terminal here, or nullptr where it can. */
const char *why_no_terminal() {
    if (!program_calls_seen())
        return "wine gives the program a console of its own, not the pseudo-terminal";
    if (!machine_has("python3 -c 'import pty, tty; pty.openpty()'"))
        return "no pseudo-terminal can be made here (python3 with pty)";
    return nullptr;
}

TEST(Terminal, ControlBytesAreShownNotWritten) {
    if (const char *why = why_no_terminal())
        GTEST_SKIP() << why;
    std::string path = scratch_file("hostile.qm", hostile_file());
    run_result r = run_on(path, ON_A_TERMINAL);
    EXPECT_EQ(r.out, SHOWN);
    EXPECT_EQ(r.status, 0);
}

/* Code is refused on a terminal, where its bytes would be acted on, with the way to keep it. */
TEST(Terminal, CodeIsNotWrittenToATerminal) {
    if (const char *why = why_no_terminal())
        GTEST_SKIP() << why;
    std::string path = scratch_file("hostile.qm", hostile_file());
    run_result r = run_on(path, std::string("python3 ") + QM2TXT_SOURCE_DIR +
                                    R"(/tests/on_terminal.py "${qm2asm_command[@]}" bin "$IN")");
    EXPECT_EQ(r.out,
              "qm2asm: " + text_of(message::code_to_terminal) + "\n" + QM2ASM_USAGE_LINE + "\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Terminal, FilesAndPipesGetTheExactBytes) {
    std::string path = scratch_file("hostile.qm", hostile_file());
    for (const char *script : {R"(qm2txt "$IN")", R"(qm2txt <"$IN" | cat)"}) {
        SCOPED_TRACE(script);
        run_result r = run_on(path, script);
        EXPECT_EQ(r.out, EXACT);
        EXPECT_EQ(r.status, 0);
    }
}

} // namespace
