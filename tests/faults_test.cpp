#include <gtest/gtest.h>

#include "fixture.h"
#include "run.h"

using namespace fx;

namespace {

/* About 200 KB: loading takes several reads, and the listing several writes. */
source_file program_of_200_kb() {
    source_file f;
    for (unsigned i = 0; i < 8192; ++i)
        f.label(i % 3, {mn::LD, op::HL, COMMA, hex(i), comment("sixteen bytes")});
    return f.end_of_lines().symbol("ONE").symbol("TWO").symbol("THREE");
}

/* LeakSanitizer cannot work in a process that strace is tracing. */
#ifdef QM2TXT_SANITIZED
const std::string TRACED = "ASAN_OPTIONS=detect_leaks=0 strace ";
#else
const std::string TRACED = "strace ";
#endif
const std::string STRACE = TRACED + "-o /dev/null ";

/* Skips the test unless the program can be run under strace here. */
#define REQUIRE_STRACE()                                                                           \
    do {                                                                                           \
        if (!program_calls_seen())                                                                 \
            GTEST_SKIP() << "strace would trace the launcher's calls, not the program's";          \
        if (!machine_has("strace -o /dev/null true"))                                              \
            GTEST_SKIP() << "strace is not installed or cannot trace here";                        \
    } while (0)

/*
 * A /proc file reports a size of 0 but has bytes: read from just past the
 * magic byte to its end.  Here the program reads its own command line, whose
 * first argument starts with the magic byte.
 */
TEST(Loader, FileThatReportsSizeZeroIsReadToItsEnd) {
    if (program_launched())
        GTEST_SKIP() << "the launcher has a command line of its own, and does not pass on "
                        "the name that exec -a gives";
    if (!machine_has("[ -r /proc/self/cmdline ]"))
        GTEST_SKIP() << "this system has no /proc";
    bytes cmdline = join({{0xFD, 0x01, 0xBE, 0x00}, text("/proc/self/cmdline"), {0x00}});
    std::string same_bytes = scratch_file("cmdline.qm", cmdline);
    run_result from_proc =
        run_script(R"((exec -a $'\xFD\x01\xBE' "${qm2txt_command[@]}" /proc/self/cmdline))");
    EXPECT_EQ(from_proc.out, "\tNOP\t\n\t\n\t\n");
    EXPECT_EQ(from_proc.out, run_qm2txt(same_bytes).out);
    EXPECT_EQ(from_proc.status, 0);
}

/* The loader never seeks, so a file lists whole whichever seek or tell fails. */
TEST(Loader, FailingSeeksDoNotMoveTheStart) {
    REQUIRE_STRACE();
    source_file f = program_of_200_kb();
    std::string path = scratch_file("seek.qm", f.file());
    std::string listing = list(f);
    for (const char *fault : {"error=EIO", "error=ESPIPE", "error=EIO:when=1", "error=EIO:when=2",
                              "error=EIO:when=3", "error=EIO:when=4"}) {
        SCOPED_TRACE(fault);
        run_result r = run_on(path, STRACE + "-P \"$IN\" -e trace=lseek -e inject=lseek:" + fault +
                                        R"( "${qm2txt_command[@]}" <"$IN")");
        EXPECT_TRUE(same_text(r.out, listing));
        EXPECT_EQ(r.status, 0);
    }
}

/*
 * An editor that saves in place truncates the file.  Here that happens while
 * the program is held just after its first read of the file, which took the
 * magic byte and the C library's first block.  The file's descriptor is found
 * by its path: a launcher such as qemu holds descriptors of its own.
 */
TEST(Loader, FileTruncatedWhileReadIsNotListed) {
    REQUIRE_STRACE();
    std::string path = scratch_file("shrinks.qm", program_of_200_kb().file());
    run_result r = run_on(path, STRACE + R"sh(-P "$IN" -e inject=read:delay_exit=2000000:when=1 \
    "${qm2txt_command[@]}" "$IN" &
strace=$!
file=$(realpath "$IN")
held() { # whether the program has read from the file: its descriptor's position is past 0
    local pid fd
    pid=$(pgrep -P $strace) || return 1
    for fd in /proc/$pid/fd/*; do
        [ "$(readlink "$fd")" = "$file" ] && grep -qs '^pos:[[:space:]]*[1-9]' /proc/$pid/fdinfo/${fd##*/} && return 0
    done
    return 1
}
for ((i = 0; i < 500; i++)); do
    held && break
    sleep 0.02
done
truncate -s 0 "$IN"
wait $strace)sh");
    EXPECT_EQ(r.out, refusal(message::cannot_read_file));
    EXPECT_EQ(r.status, 1);
}

/*
 * A read that fails in the middle of the input: nothing is listed.  A file's
 * size would show that it was not read whole; a pipe (here a named one, whose
 * reads strace can pick out) has none, so only the read's own error can.
 */
TEST(Loader, ReadErrorInTheMiddleIsNotListed) {
    REQUIRE_STRACE();
    std::string path = scratch_file("fails.qm", program_of_200_kb().file());
    struct {
        const char *what;
        const char *source;
        const char *input;
    } cases[] = {
        {"a named file", R"(SRC=$IN)", R"("$SRC")"},
        {"a redirected file", R"(SRC=$IN)", R"(<"$SRC")"},
        {"a pipe", R"(SRC=$IN.fifo && mkfifo "$SRC" && { cat "$IN" >"$SRC" 2>/dev/null & })",
         R"(<"$SRC")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = run_on(path, std::string(c.source) + "\n" + STRACE +
                                        R"(-P "$SRC" -e trace=read -e inject=read:error=EIO:when=2 \
    "${qm2txt_command[@]}" )" + c.input);
        EXPECT_EQ(r.out, refusal(message::cannot_read_file));
        EXPECT_EQ(r.status, 1);
    }
}

/*
 * The file is changed while the program is held just after it took the size
 * (its first fstat), or just after its last read, which found the end: the
 * file grows or shrinks before it is read, or grows after it was read whole.
 * None of them may be listed as if it were whole.
 */
TEST(Loader, FileThatChangesSizeIsNotListed) {
    REQUIRE_STRACE();
    source_file f = program_of_200_kb();
    struct {
        const char *what;
        const char *call;
        const char *when;
        const char *change;
    } cases[] = {
        {"grows after its size is taken", "%fstat", "1", R"(head -c 1000 "$IN" >>"$IN")"},
        {"shrinks after its size is taken", "%fstat", "1", R"(truncate -s 100000 "$IN")"},
        {"grows after it was read to its end", "read", "$calls", R"(head -c 1000 "$IN" >>"$IN")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = scratch_file("changes.qm", f.file());
        std::string call = c.call;
        std::string count = TRACED + R"(-o "$IN.calls" -P "$IN" -e trace=)" + call +
                            R"( "${qm2txt_command[@]}" "$IN" >/dev/null
calls=$(grep -c '^[a-z]' "$IN.calls")
)";
        /* strace logs the call as DELAYED before it holds the program there. */
        run_result r =
            run_on(path, count + "rm -f \"$IN.trace\"\n" + TRACED +
                             R"(-o "$IN.trace" -P "$IN" -e trace=)" + call + " -e inject=" + call +
                             ":delay_exit=2000000:when=" + c.when +
                             R"( "${qm2txt_command[@]}" "$IN" &
strace=$!
for ((i = 0; i < 500; i++)); do
    grep -qs DELAYED "$IN.trace" && break
    sleep 0.02
done
)" + c.change + R"(
wait $strace)");
        EXPECT_EQ(r.out.substr(0, 200), refusal(message::cannot_read_file));
        EXPECT_EQ(r.status, 1);
    }
}

/*
 * A standard input that cannot say its size is read to its end, and must
 * then say it, or be a stream that has none.
 */
TEST(Loader, StandardInputThatReportsNoSize) {
    REQUIRE_STRACE();
    source_file f = program_of_200_kb();
    std::string path = scratch_file("stdin.qm", f.file());
    run_result first =
        run_on(path, STRACE + R"(-P "$IN" -e trace=%fstat -e inject=%fstat:error=EIO:when=1 \
    "${qm2txt_command[@]}" <"$IN")");
    EXPECT_TRUE(same_text(first.out, list(f)));
    EXPECT_EQ(first.status, 0);
    run_result never =
        run_on(path, STRACE + R"(-P "$IN" -e trace=%fstat -e inject=%fstat:error=EIO \
    "${qm2txt_command[@]}" <"$IN")");
    EXPECT_EQ(never.out, refusal(message::cannot_read_file));
    EXPECT_EQ(never.status, 1);
}

/* After the first failed write nothing more is written: the output is a prefix. */
TEST(Output, FailedWriteEndsTheListing) {
    REQUIRE_STRACE();
    source_file f = program_of_200_kb();
    std::string listing = list(f);
    ASSERT_GT(listing.size(), 3u * 65536u);
    std::string path = scratch_file("write.qm", f.file());
    run_result r = run_on(path, STRACE + R"(-e trace=write -e inject=write:error=EIO:when=2 \
    "${qm2txt_command[@]}" "$IN")");
    EXPECT_TRUE(same_text(r.out, listing.substr(0, 65536)));
    EXPECT_EQ(r.err, failure(message::cannot_write_output));
    EXPECT_EQ(r.status, 1);
}

/* Closing the output may report a write that failed late (NFS does): the listing may be lost. */
TEST(Output, FailedCloseIsNotSuccess) {
    REQUIRE_STRACE();
    std::string path = scratch_file("close.qm", program_of_200_kb().file());
    run_result r = run_on(path, STRACE + R"(-P "$IN.out" -e trace=close -e inject=close:error=EIO \
    "${qm2txt_command[@]}" "$IN" >"$IN.out")");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, failure(message::cannot_write_output));
    EXPECT_EQ(r.status, 1);
}

} // namespace
