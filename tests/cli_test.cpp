/*
 * Runs the built program through a shell and compares its standard output, standard error and exit
 * status with what a user should see. Inputs are assembled byte by byte with source_file, stored
 * by scratch_file, and reach the scripts as $IN. A refused input is reported on standard output in
 * place of a listing, while a failed write is reported on standard error; both exit with 1. Tests
 * that depend on the system's own behaviour skip themselves where a launcher or the machine rules
 * it out.
 */
#include <gtest/gtest.h>

#include "example_program.h"
#include "fixture.h"
#include "run.h"

using namespace fx;

namespace {

// The label is stored as number 0 and gets its name from the first symbol after the end of the
// lines, here START.
bytes small_program() {
    return source_file()
        .label(0, {mn::LD, op::A, COMMA, dec(5), comment("five")})
        .line({mn::RET})
        .end_of_lines()
        .symbol("START")
        .file();
}
// Has to stay in step with small_program. The tab after RET is expected even though no operand
// follows.
const std::string SMALL_LISTING = "START:\tLD\tA,5\t; five\n\tRET\t\n";

TEST(CommandLine, ListsANamedFileARedirectAndAPipe) {
    std::string path = scratch_file("in.qm", small_program());
    for (const std::string &script : three_inputs("qm2txt")) {
        SCOPED_TRACE(script);
        run_result r = run_on(path, script);
        EXPECT_EQ(r.out, SMALL_LISTING);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(CommandLine, ReportedFailures) {
    // A valid file, so that the first two cases can fail only by the number of arguments.
    std::string good = scratch_file("good.qm", small_program());
    struct {
        const char *what;
        // Pasted into the command as shell text, which is what lets a case supply a redirection
        // instead of a file name.
        std::string args;
        message expected;
    } cases[] = {
        {"two existing files", good + " " + good, message::syntax_error},
        {"three arguments", good + " " + good + " " + good, message::syntax_error},
        {"missing file", scratch_file("dir", {}) + "-missing/none.qm", message::cannot_open_file},
        {"empty file", scratch_file("empty.qm", {}), message::not_qelmar2_file},
        {"first byte 0xFC", scratch_file("fc.qm", {0xFC, 0xFF}), message::not_qelmar2_file},
        {"first byte 0xFE", scratch_file("fe.qm", {0xFE, 0xFF}), message::not_qelmar2_file},
        {"empty standard input", "</dev/null", message::not_qelmar2_file},
        {"text on standard input", "<<<'LD A,5'", message::not_qelmar2_file},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = run_qm2txt(c.args);
        // Comparing the whole output also proves that no part of a listing came before the
        // refusal.
        EXPECT_EQ(r.out, refusal(c.expected));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
    }
}

/* A directory opens on POSIX systems, and its first byte cannot be read. */
TEST(CommandLine, DirectoryIsNotAQelmar2File) {
    if (!program_calls_seen())
        GTEST_SKIP() << "the launcher runs the program on a system where a folder does not open "
                        "(Windows: \"cannot open file\")";
    run_result r = run_qm2txt(shell_word(scratch_dir()));
    EXPECT_EQ(r.out, refusal(message::not_qelmar2_file));
    EXPECT_EQ(r.status, 1);
}

/* An input too large for the memory the process may have is refused, not listed in part. */
TEST(CommandLine, InputThatCannotBeHeldIsNotListed) {
#ifdef QM2TXT_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs more address space than the limit allows";
#endif
    if (!program_calls_seen())
        GTEST_SKIP() << "the launcher's own limits are not this shell's";
    std::string path = scratch_file("huge.qm", {0xFD, 0x01, 0xBE});
    // A trial with the three-byte file under the same limit of 256 MiB (262144 KiB). If even this
    // fails, a failure on the large file would say nothing about its size.
    if (run_on(path, R"(ulimit -v 262144 && qm2txt "$IN")").status != 0)
        GTEST_SKIP() << "the program cannot start within the limit here (ulimit -v, or a launcher "
                        "that reserves more address space)";
    // Once as a named file, whose size can be asked for, and once through a pipe, where the size
    // shows only by reading.
    for (const char *input : {R"("$IN")", R"(< <(cat "$IN"))"}) {
        SCOPED_TRACE(input);
        // truncate stretches the file to 1 GiB, four times the limit, without writing that much
        // data. It comes before ulimit, and the limit ends with this script's shell.
        run_result r = run_on(
            path, std::string(R"(truncate -s 1G "$IN" && ulimit -v 262144 && qm2txt )") + input);
        /* qemu places its guest's memory anew at every start, and now and then finds no room. */
        if (program_launched() && r.out.empty())
            GTEST_SKIP() << "the launcher could not start within the limit this time (status "
                         << r.status << ": " << r.err << ")";
        EXPECT_EQ(r.out, refusal(message::cannot_read_file));
        EXPECT_EQ(r.status, 1);
    }
}

// The first byte alone decides acceptance: FD FF is an empty program with status 0, while FC FF
// and FE FF are refused in ReportedFailures.
TEST(CommandLine, MagicByteAloneListsNothing) {
    for (const bytes &file : {bytes{0xFD}, bytes{0xFD, 0xFF}}) {
        run_result r = run_qm2txt(scratch_file("bare.qm", file));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
    }
}

/* About 25 MB of records, made here rather than kept in the repository. */
TEST(CommandLine, LargeInputListsWholeFromAFileAndAPipe) {
    source_file block;
    // Runs through all 65536 operand values and alternates two labels, so the last record, $FFFF,
    // is odd and carries label 1.
    for (unsigned i = 0; i < 0x10000; ++i)
        block.label(i % 2, {mn::LD, op::A, COMMA, hex(i)});
    const unsigned copies = 38;
    const unsigned records = copies * 0x10000;
    source_file f;
    // Repeats the finished bytes of one block 38 times, giving 2490368 records without building
    // each one anew.
    for (unsigned i = 0; i < copies; ++i)
        f.raw(block.image());
    // The order matters: EVEN becomes symbol 0 and ODD symbol 1, matching i % 2 above.
    f.end_of_lines().symbol("EVEN").symbol("ODD");
    std::string path = scratch_file("big.qm", f.file());
    run_result count = run_on(path, R"(qm2txt "$IN" | wc -l)");
    run_result last = run_on(path, R"(qm2txt "$IN" | tail -n 1)");
    // Checksums let the two full listings be compared without loading either into the test.
    run_result named = run_on(path, R"(qm2txt "$IN" | md5sum)");
    run_result piped = run_on(path, R"(cat "$IN" | qm2txt | md5sum)");
    EXPECT_EQ(count.out, std::to_string(records) + "\n");
    EXPECT_EQ(last.out, "ODD:\tLD\tA,$FFFF\n");
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.status, 0);
}

// The strings alone come to 4.3 MB (100000 times 43 bytes), far beyond what a pipe holds, so the
// program is still writing when its reader leaves.
bytes program_filling_a_pipe() {
    source_file f;
    for (int i = 0; i < 100000; ++i)
        f.line({mn::DB, str("a string long enough to fill a pipe quickly")});
    return f.end_of_lines().file();
}

TEST(CommandLine, FailedWritesAreNotSuccess) {
    std::string path = scratch_file("big.qm", program_filling_a_pipe());
    // The first script starts the program with standard output closed. In the second, head leaves
    // after 10 bytes; ignoring SIGPIPE turns the program's next write into an error instead of
    // killing it, and PIPESTATUS[0] picks the program's status rather than head's.
    const char *scripts[] = {
        R"(qm2txt "$IN" >&-)",
        R"(trap '' PIPE; qm2txt "$IN" | head -c 10 >/dev/null; exit ${PIPESTATUS[0]})",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        run_result r = run_on(path, script);
        EXPECT_EQ(r.err, failure(message::cannot_write_output));
        EXPECT_EQ(r.status, 1);
    }
}

/* A listing larger than the output buffer fails while it is written, a short one at its end. */
TEST(CommandLine, FullDiskIsNotSuccess) {
    // On Linux this device fails each write as a full disk would.
    if (!machine_has("[ -w /dev/full ]"))
        GTEST_SKIP() << "this machine has no /dev/full";
    for (const bytes &file : {program_filling_a_pipe(), small_program()}) {
        SCOPED_TRACE(file.size());
        run_result r = run_qm2txt(scratch_file("full.qm", file) + " >/dev/full");
        EXPECT_EQ(r.err, failure(message::cannot_write_output));
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Example, ListsAsItsExpectedListing) {
    run_result r = run_qm2txt(shell_word(EXAMPLE));
    EXPECT_EQ(r.out, read_file(QM2TXT_SOURCE_DIR "/examples/hello.asm"));
    EXPECT_EQ(r.status, 0);
}

TEST(Example, EveryTruncationOfTheFileExitsZero) {
    /* Under wine a run fails now and then on its own (once in some 500 runs), with nothing on
       standard error: there a failed run is made once more, and only a cut
       that fails twice is reported. */
    const std::string again = program_launched() && !program_calls_seen()
                                  ? R"( || head -c $n "$IN" | qm2txt >/dev/null)"
                                  : "";
    // Starts at one byte because empty input is refused with status 1. Listings are discarded and
    // a line is printed only for a cut that fails, so empty output means that every length passed.
    run_result r = run_on(EXAMPLE, R"(
size=$(stat -c %s "$IN")
for ((n = 1; n <= size; n++)); do
    head -c $n "$IN" | qm2txt >/dev/null)" +
                                       again + R"( || echo "status $? at $n"
done)");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

/*
 * The README's loop over a folder, as a user pastes it: every file tried, in
 * any case of its name, and the bad one named.
 */
TEST(Readme, FolderLoopChecksEveryFile) {
    std::string readme = read_file(QM2TXT_SOURCE_DIR "/README.md");
    std::size_t intro = readme.find("To convert a folder");
    ASSERT_NE(intro, std::string::npos) << "the README has no folder loop";
    // The 6 skips the opening fence with its language name and line break, leaving only the
    // commands up to the closing fence.
    std::size_t start = readme.find("```sh\n", intro) + 6;
    std::string loop = readme.substr(start, readme.find("```", start) - start);
    // Only the path is wanted: the script removes this empty file and makes a folder in its place.
    std::string folder = scratch_file("folder", {});
    // b.qm is the one bad file and sits between good ones, so the loop must carry on after a
    // failure. The endings .qm, .QM and .Qm test that case is ignored.
    run_result r = run_on(folder, R"(rm "$IN" && mkdir -p "$IN/sources" && cd "$IN"
cp )" + shell_word(EXAMPLE) + R"( sources/a.qm && printf 'not a file' >sources/b.qm
cp sources/a.qm sources/c.qm && cp sources/a.qm sources/D.QM && cp sources/a.qm sources/e.Qm
)" + loop + R"(echo "status $?"
LC_ALL=C ls sources)");
    EXPECT_EQ(r.err, "sources/b.qm: " + failure(message::not_qelmar2_file));
    // The loop ends with status 1 because of b.qm, which leaves no b.asm behind. LC_ALL=C fixes
    // the sorting, with capitals first, whatever the user's locale.
    EXPECT_EQ(r.out, "status 1\nD.QM\nD.asm\na.asm\na.qm\nb.qm\nc.asm\nc.qm\ne.Qm\ne.asm\n");
    std::string listing = read_file(QM2TXT_SOURCE_DIR "/examples/hello.asm");
    for (const char *name : {"a.asm", "c.asm", "D.asm", "e.asm"})
        EXPECT_EQ(read_file(folder + "/sources/" + name), listing) << name;
}

} // namespace
