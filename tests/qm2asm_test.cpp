#include <gtest/gtest.h>

#include "run.h"

using namespace fx;

namespace {

std::string usage_failure(message m) {
    return "qm2asm: " + text_of(m) + "\n" + QM2ASM_USAGE_LINE + "\n";
}

/* LD A,5 AND 3 and a label: certain for every target. */
bytes certain_program() {
    source_file f;
    f.label(0, {mn::LD, op::A, COMMA, dec(5), op::AND, dec(3)}).line({mn::RET});
    return f.end_of_lines().symbol("START").file();
}

TEST(Qm2asm, NamedFileRedirectAndPipeGiveTheSameSource) {
    std::string path = scratch_file("certain.qm", certain_program());
    for (const std::string &script : three_inputs("qm2asm z80asm")) {
        SCOPED_TRACE(script);
        run_result r = run_on(path, script);
        EXPECT_EQ(r.out, "START:\tLD\tA,5&3\n\tRET\t\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Qm2asm, NamedLinesAreToldAsFileAndLineWithStatus2) {
    source_file f;
    f.line({mn::ORG, hex(0x8000)}).line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)});
    std::string path = scratch_file("order.qm", f.end_of_lines().file());
    const std::string message =
        ":2: warning: gnu-as reads 2+3*4 as 2+(3*4) = 14; from left to right it is (2+3)*4 = 20\n";
    run_result named = run_on(path, R"(qm2asm gnu-as "$IN")");
    EXPECT_EQ(named.out, "\tORG\t$8000\n\tDW\t2+3*4\n");
    EXPECT_EQ(named.err, path + message);
    EXPECT_EQ(named.status, 2);
    run_result piped = run_on(path, R"(cat "$IN" | qm2asm gnu-as)");
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.err, "<stdin>" + message);
    EXPECT_EQ(piped.status, 2);
}

TEST(Qm2asm, RefusalsGoToStandardErrorWithTheUsageLine) {
    std::string good = scratch_file("good.qm", certain_program());
    struct {
        const char *what;
        std::string args;
        message expected;
    } cases[] = {
        {"no assembler", "", message::syntax_error},
        {"two files", "pasmo " + good + " " + good, message::syntax_error},
        {"another assembler", "nasm " + good, message::unknown_assembler},
        {"missing file", "pasmo " + good + "-missing", message::cannot_open_file},
        {"not a qelmar2 file", "pasmo " + scratch_file("text.qm", text("LD A,5")),
         message::not_qelmar2_file},
        {"empty standard input", "pasmo </dev/null", message::not_qelmar2_file},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = run_script("qm2asm " + c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, usage_failure(c.expected));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Qm2asm, FullDiskIsNotSuccess) {
    if (!machine_has("[ -w /dev/full ]"))
        GTEST_SKIP() << "this machine has no /dev/full";
    run_result r =
        run_script("qm2asm pasmo " + scratch_file("full.qm", certain_program()) + " >/dev/full");
    EXPECT_EQ(r.err, "qm2asm: " + text_of(message::cannot_write_output) + "\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
