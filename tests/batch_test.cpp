/*
 * Checks how a run over several inputs picks its output names, resolves includes, words its
 * summary and chooses its exit status. Each batch is built from an output folder and a list of
 * names, and no input file is created for it. The tests set flags such as skipped, refused,
 * named_lines and error_lines on the entries by hand, and the functions under test then read them.
 * A flag therefore has to be set before the call that depends on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "disk/batch.h"

namespace {

TEST(Batch, AWrittenNameIsTheFilesOwnMadeSafe) {
    const struct {
        const char *file;
        const char *written;
    } cases[] = {
        {"game.qm", "game"},
        {"GAME.QM", "GAME"},
        {"disk/sub/LIB.QM", "LIB"},
        {"..\\..\\Windows\\System32\\evil.qm", "evil"},
        {"a.b.qm", "a.b"},
        {"noext", "noext"},
        {".profile", "profile"},
        {"..", "_"},
        {"esc\x1b]2;bel\x07"
         "cr\rlf\n.qm",
         "esc_]2;bel_cr_lf_"},
        {"right\u202eto left.qm", "right_to left"},
        {"a<b>c:d\"e|f?g*h.qm", "a_b_c_d_e_f_g_h"},
        {"CON.qm", "_CON"},
        {"lpt1.x.qm", "_lpt1.x"},
        {"console.qm", "console"},
        {"caf\xc3\xa9.qm", "caf\xc3\xa9"},
        {"bad\xff\xc3.qm", "bad__"},
        {" trailing .qm", "trailing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written_base(c.file), c.written) << c.file;
}

TEST(Batch, ANameIsCutToWholeCharactersWithRoomForANumber) {
    // Characters of one, two and four bytes, so that a cut at a fixed byte count would split the
    // longer ones.
    for (const std::string one : {"x", "\xc3\xa9", "\xf0\x9f\x98\x80"}) {
        std::string long_name;
        for (int i = 0; i < 1000; ++i)
            long_name += one;
        const std::string base = written_base(long_name + ".qm");
        // Rounding down to whole characters gives 245 bytes for x, but 244 for both others (122
        // times 2, 61 times 4). The plain safe_part below may fill 255, so a base leaves ten bytes
        // for what is added to it.
        EXPECT_EQ(base.size(), (245 / one.size()) * one.size()) << one;
        EXPECT_EQ(base.substr(0, one.size()), one);
        EXPECT_EQ(safe_part(long_name).size(), (255 / one.size()) * one.size()) << one;
    }
}

// LIB and lib would be one file on a file system that ignores case. Neither input wins by coming
// first: both are refused, and the others go on.
TEST(Batch, FilesWhoseNamesMeetInAnyCaseAreBothRefused) {
    batch b = plan_batch("out", {"a/LIB.QM", "MAIN.QM", "b/lib.q2", "x.qm"});
    ASSERT_EQ(b.files.size(), 4u);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_TRUE(b.files[i].refused) << b.files[i].input;
        EXPECT_EQ(b.files[i].reason, message::names_meet);
    }
    EXPECT_FALSE(b.files[1].refused);
    EXPECT_EQ(written_path(b, b.files[1]), "out/MAIN.asm");
    // The folder comes from the batch and the name from the file entry, so an entry of b works
    // with another batch. A folder already ending in a slash gets no second one.
    EXPECT_EQ(written_path(plan_batch("out/", {"x.qm"}), b.files[3]), "out/x.asm");
}

TEST(Batch, AnIncludeNamesAFileOfTheRunInAnyCaseFromAnyFolder) {
    batch b = plan_batch("out", {"disk/LIB.QM", "Sprites.qm", "refused.qm", "notes"});
    // Must precede includes_of, which leaves refused files out; the refused.qm row below depends
    // on it.
    b.files[2].refused = true;
    const include_names includes = includes_of(b);
    const struct {
        const char *include;
        const char *written;
    } cases[] = {
        {"LIB.QM", "LIB.asm"},
        {"lib.qm", "LIB.asm"},
        {"A:LIB.QM", "LIB.asm"},
        {"disk\\LIB.QM", "LIB.asm"},
        {"other/lib.qm", "LIB.asm"},
        {"LIB", "LIB.asm"},
        {"SPRITES.QM", "Sprites.asm"},
        {"NOTES", "notes.asm"},
        {"LIB.Q2", nullptr},
        {"refused.qm", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        // A null result means that no file of the run matches. An include without an extension
        // finds LIB.QM, but one with a different extension, LIB.Q2, does not.
        const std::string *written = included_file(includes, c.include);
        EXPECT_EQ(written != nullptr ? *written : "(none)", c.written ? c.written : "(none)")
            << c.include;
    }
}

TEST(Batch, AFileLeftOutNeverMeetsAnothersName) {
    // name_batch only assigns names, which leaves room to mark files before refuse_meeting_names
    // compares them.
    batch b = name_batch("out", {"GAME.QM", "GAME.TXT", "game.q2", "LIB.QM", "lib", "-"});
    b.files[1].skipped = true;
    b.files[3].refused = true;
    b.files[3].reason = message::cannot_read_file;
    refuse_meeting_names(b);
    // GAME.QM and game.q2 meet, and the skipped GAME.TXT takes no part. LIB.QM was refused
    // beforehand, so lib keeps its name and is written.
    const bool refused[] = {true, false, true, true, false, false};
    for (std::size_t i = 0; i < b.files.size(); ++i)
        EXPECT_EQ(b.files[i].refused, refused[i]) << b.files[i].input;
    EXPECT_EQ(b.files[0].reason, message::names_meet);
    EXPECT_EQ(b.files[3].reason, message::cannot_read_file);
    // Keys are in upper case: this one comes from the input lib, since LIB.QM is refused.
    EXPECT_EQ(includes_of(b).count("LIB"), 1u);
    EXPECT_EQ(includes_of(b).count("GAME.TXT"), 0u);
    EXPECT_EQ(b.files[5].written, "stdin.asm");
    /* What stays at LIB.asm is this run's lib.asm, not an earlier run's. */
    b.files[3].source_there = true;
    EXPECT_EQ(batch_summary(b).find("earlier"), std::string::npos) << batch_summary(b);
}

TEST(Batch, TheSummaryAndTheStatus) {
    batch b = plan_batch("out", {"A.QM", "B.QM", "C.QM", "D.TXT"});
    b.files[3].skipped = true;
    b.files[3].reason = message::not_qelmar2_file;
    const std::string skipped = "; 1 file skipped (not a qelmar2 file: 1)";
    // A skipped file is counted apart from the three written and does not spoil the status.
    EXPECT_EQ(batch_summary(b), "3 files written to out, every line certain" + skipped);
    EXPECT_EQ(batch_status(b), 0);
    b.files[0].named_lines = 1;
    b.files[2].named_lines = 4;
    EXPECT_EQ(batch_summary(b),
              "3 files written to out, 2 of them with 5 named lines: 5 to read (warnings)" +
                  skipped);
    EXPECT_EQ(batch_status(b), 0);
    // Error lines are a part of the named lines, not an addition: of the 5 named, 4 are errors and
    // 1 is left as a warning. Errors raise the status to 2, where warnings alone left it at 0.
    b.files[2].error_lines = 4;
    EXPECT_EQ(batch_summary(b), "3 files written to out, 2 of them with 5 named lines: 4 that stop "
                                "the assembler (errors), 1 to read (warning)" +
                                    skipped);
    EXPECT_EQ(batch_status(b), 2);
    // Refusing B and C takes their lines out of the totals, so only A's single warning remains of
    // the five. C also has an older output in place, which the summary must point out as not from
    // this run.
    b.files[1].refused = true;
    b.files[1].reason = message::not_qelmar2_file;
    b.files[2].refused = true;
    b.files[2].reason = message::cannot_open_file;
    b.files[2].source_there = true;
    EXPECT_EQ(batch_summary(b), "1 file written to out, 1 of them with 1 named line: 1 to read "
                                "(warning)" +
                                    skipped +
                                    "; 2 files refused (cannot open file: 1, not a qelmar2 "
                                    "file: 1); left as an earlier run wrote it: out/C.asm");
    EXPECT_EQ(batch_status(b), 1);
}

// Skipping alone is no failure while something is written, but with no file written at all the
// status is 1.
TEST(Batch, ARunThatWritesNothingFails) {
    batch b = plan_batch("out", {"A.TXT"});
    b.files[0].skipped = true;
    b.files[0].reason = message::is_a_folder;
    EXPECT_EQ(batch_summary(b), "0 files written to out; 1 file skipped (is a folder: 1)");
    EXPECT_EQ(batch_status(b), 1);
}

} // namespace
