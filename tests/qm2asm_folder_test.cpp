#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "example_program.h"
#include "run.h"

using namespace fx;

namespace {

/* LD A,5 AND 3 and a label: certain for every target. */
bytes certain_program() {
    source_file f;
    f.label(0, {mn::LD, op::A, COMMA, dec(5), op::AND, dec(3)}).line({mn::RET});
    return f.end_of_lines().symbol("START").file();
}

/* A line to read for every target, and one that stops the assembler. */
bytes doubtful_program() {
    source_file f;
    f.line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)}).line({mn::LD, op::A, COMMA, dec(300)});
    return f.end_of_lines().file();
}

/* A folder of the scratch folder, made empty, holding the files given. */
std::string folder_of(const std::string &name, const std::vector<disk_file> &files) {
    const std::string path = scratch_file(name, {});
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    for (const disk_file &f : files)
        write_file(path + "/" + f.name, f.content);
    return path;
}

/* The names in the folder, in order. */
std::string names_in(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string &n : names)
        text += n + " ";
    return text;
}

/* Runs qm2asm with the arguments in the folder. */
run_result qm2asm_in(const std::string &folder, const std::string &args) {
    return run_script("cd " + shell_word(folder) + " && qm2asm " + args);
}

const std::string SKIPPED = text_of(message::not_qelmar2_file) + ", skipped\n";

std::string border_said(const std::string &out) {
    return out +
           "/BORDER.asm:1: warning: the name of symbol 0 is cut short by the end of the file: BORD "
           "is as far as it goes\n" +
           out +
           "/BORDER.asm:3: warning: the name of symbol 0 is cut short by the end of the file: BORD "
           "is as far as it goes\n";
}

/*
 * The example disk for each target: every tokenised file written to the
 * folder, the INCLUDEs naming their sources, the cut-short file named at the
 * lines of the written file, and the text skipped: warnings only, so the
 * run ends with status 0 and the assembler can run after it.
 */
TEST(Qm2asmFolder, TheExampleDiskForEachTarget) {
    const std::string disk = folder_of("disk", disk_files());
    for (const char *assembler : {"pasmo", "z80asm", "gnu-as"}) {
        SCOPED_TRACE(assembler);
        const std::string out = scratch_file(std::string("out-") + assembler, {});
        std::filesystem::remove(out);
        run_result r = qm2asm_in(disk, assembler + (" -d " + shell_word(out) + " *"));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qm2asm: NOTES.TXT: " + SKIPPED + border_said(out) +
                             "qm2asm: 4 files written to " + out +
                             ", 1 of them with 2 named lines: 2 to read (warnings); 1 file "
                             "skipped (not a qelmar2 file: 1)\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(names_in(out), "BORDER.asm MAIN.asm SCREEN.asm TEXT.asm ");
        const std::string main = read_file(out + "/MAIN.asm");
        EXPECT_NE(main.find("\tINCLUDE\t\"SCREEN.asm\"\n\tINCLUDE\t\"TEXT.asm\"\n"),
                  std::string::npos)
            << main;
        /* Each file's source is the one that it gives alone. */
        EXPECT_EQ(read_file(out + "/TEXT.asm"),
                  run_script("qm2asm " + std::string(assembler) + " " + disk + "/TEXT.QM").out);
    }
}

/*
 * Converting a disk in place, twice: the second run skips the sources that
 * the first wrote, and says and writes the same.
 */
TEST(Qm2asmFolder, ConvertingInPlaceTwice) {
    const std::string disk = folder_of("disk", disk_files());
    run_result first = qm2asm_in(disk, "pasmo -d . *");
    EXPECT_EQ(first.err, "qm2asm: NOTES.TXT: " + SKIPPED + border_said(".") +
                             "qm2asm: 4 files written to ., 1 of them with 2 named lines: 2 to "
                             "read (warnings); 1 file skipped (not a qelmar2 file: 1)\n");
    EXPECT_EQ(first.status, 0);
    const std::string main = read_file(disk + "/MAIN.asm");
    run_result second = qm2asm_in(disk, "pasmo -d . *");
    std::string skipped;
    for (const char *name : {"BORDER.asm", "MAIN.asm", "NOTES.TXT", "SCREEN.asm", "TEXT.asm"})
        skipped += "qm2asm: " + std::string(name) + ": " + SKIPPED;
    EXPECT_EQ(second.err, skipped + border_said(".") +
                              "qm2asm: 4 files written to ., 1 of them with 2 named lines: 2 to "
                              "read (warnings); 5 files skipped (not a qelmar2 file: 5)\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(read_file(disk + "/MAIN.asm"), main);
}

/*
 * The summary tells the lines that stop the assembler apart from those to
 * read; warnings leave the status 0, an error line makes it 2, and a refused
 * file 1 whatever the others hold.
 */
TEST(Qm2asmFolder, TheStatusIsTwoForErrorsAndOneForARefusedFile) {
    source_file order;
    order.line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)});
    const std::string disk = folder_of("disk", {{"A.QM", certain_program()},
                                                {"B.QM", order.end_of_lines().file()},
                                                {"C.QM", doubtful_program()}});
    const std::string order_said =
        ":1: warning: z80asm reads 2+3*4 as 2+(3*4) = 14; from left to right it is (2+3)*4 = 20\n";
    const struct {
        const char *args;
        std::string err;
        int status;
    } cases[] = {
        {"z80asm -d out A.QM", "qm2asm: 1 file written to out, every line certain\n", 0},
        {"z80asm -d out/ A.QM B.QM",
         "out/B.asm" + order_said +
             "qm2asm: 2 files written to out/, 1 of them with 1 named line: 1 to read (warning)\n",
         0},
        {"z80asm -d out B.QM C.QM",
         "out/B.asm" + order_said + "out/C.asm" + order_said +
             "out/C.asm:2: error: 300 does not fit in a byte: write a value from -128 to 255\n"
             "qm2asm: 2 files written to out, 2 of them with 3 named lines: 1 that stops the "
             "assembler (error), 2 to read (warnings)\n",
         2},
        {"z80asm -d out C.QM NONE.QM",
         "qm2asm: NONE.QM: " + text_of(message::cannot_open_file) + "\nout/C.asm" + order_said +
             "out/C.asm:2: error: 300 does not fit in a byte: write a value from -128 to 255\n"
             "qm2asm: 1 file written to out, 1 of them with 2 named lines: 1 that stops the "
             "assembler (error), 1 to read (warning); 1 file refused (" +
             text_of(message::cannot_open_file) + ": 1)\n",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        run_result r = qm2asm_in(disk, c.args);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(read_file(disk + "/out/A.asm"), "START:\tLD\tA,5&3\n\tRET\t\n");
}

/*
 * A file given twice, by its path again or by another path to it, is one
 * file; a file that is not tokenised never takes a name, so its name meets
 * none.
 */
TEST(Qm2asmFolder, OneFileGivenTwiceAndATextBesideATokenisedFile) {
    const std::string disk =
        folder_of("disk", {{"MAIN.QM", certain_program()}, {"MAIN.TXT", text("notes\n")}});
    std::filesystem::create_directory(disk + "/sub");
    std::filesystem::create_symlink("MAIN.QM", disk + "/LINK.QM");
    run_result r = qm2asm_in(disk, "pasmo -d src MAIN.QM MAIN.TXT ./MAIN.QM ../" +
                                       shell_word(disk.substr(disk.rfind('/') + 1)) +
                                       "/MAIN.QM LINK.QM MAIN.QM sub");
    EXPECT_EQ(r.err, "qm2asm: MAIN.TXT: " + SKIPPED +
                         "qm2asm: sub: " + text_of(message::is_a_folder) +
                         ", skipped\n"
                         "qm2asm: 1 file written to src, every line certain; 2 files skipped "
                         "(not a qelmar2 file: 1, is a folder: 1)\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_in(disk + "/src"), "MAIN.asm ");
}

/* A run that converts nothing has failed, even though it refused nothing. */
TEST(Qm2asmFolder, ARunThatConvertsNothingEndsWithStatus1) {
    const std::string disk = folder_of("disk", {{"NOTES.TXT", text("notes\n")}});
    run_result r = qm2asm_in(disk, "pasmo -d out NOTES.TXT");
    EXPECT_EQ(r.err,
              "qm2asm: NOTES.TXT: " + SKIPPED +
                  "qm2asm: 0 files written to out; 1 file skipped (not a qelmar2 file: 1)\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Qm2asmFolder, FilesWhoseNamesMeetAreBothRefusedAndTheOldSourceIsSaidToStay) {
    const std::string disk = folder_of("disk", {{"GAME.QM", certain_program()},
                                                {"game.q2", certain_program()},
                                                {"LIB.QM", certain_program()}});
    std::filesystem::create_directory(disk + "/out");
    write_file(disk + "/out/GAME.asm", text("kept\n"));
    run_result r = qm2asm_in(disk, "pasmo -d out GAME.QM game.q2 LIB.QM");
    const std::string meet = text_of(message::names_meet);
    EXPECT_EQ(r.err, "qm2asm: GAME.QM: GAME.asm: " + meet + "\nqm2asm: game.q2: game.asm: " + meet +
                         "\nqm2asm: 1 file written to out, every line certain; 2 files refused (" +
                         meet + ": 2); left as an earlier run wrote it: out/GAME.asm\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names_in(disk + "/out"), "GAME.asm LIB.asm ");
    EXPECT_EQ(read_file(disk + "/out/GAME.asm"), "kept\n");
}

/* A source that cannot take its name leaves nothing behind, the system says why, and the others
 * are written. */
TEST(Qm2asmFolder, AFileThatCannotBeWrittenLeavesNoPartOfIt) {
    const std::string disk =
        folder_of("disk", {{"A.QM", certain_program()}, {"B.QM", certain_program()}});
    std::filesystem::create_directories(disk + "/out/A.asm/taken");
    run_result r = qm2asm_in(disk, "pasmo -d out A.QM B.QM");
    /* The system's reason is its own: Windows refuses a rename onto a folder as no permission. */
    const std::string reason = program_calls_seen() ? "Is a directory" : "Permission denied";
    EXPECT_EQ(r.err, "qm2asm: out/A.asm: " + text_of(message::cannot_write_file) + ": " + reason +
                         "\n"
                         "qm2asm: 1 file written to out, every line certain; 1 file refused (" +
                         text_of(message::cannot_write_file) + ": 1)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names_in(disk + "/out"), "A.asm B.asm ");
    EXPECT_EQ(names_in(disk + "/out/A.asm"), "taken ");
}

/* A temporary file that an earlier run left, as one that crashed would, is passed over. */
TEST(Qm2asmFolder, ALeftoverTemporaryFileDoesNotStopTheWrite) {
    const std::string disk = folder_of("disk", {{"A.QM", certain_program()}});
    std::filesystem::create_directory(disk + "/out");
    write_file(disk + "/out/A.asm.part1", text("left\n"));
    write_file(disk + "/out/A.asm.part2", text("left\n"));
    run_result r = qm2asm_in(disk, "pasmo -d out A.QM");
    EXPECT_EQ(r.err, "qm2asm: 1 file written to out, every line certain\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_in(disk + "/out"), "A.asm A.asm.part1 A.asm.part2 ");
    EXPECT_EQ(read_file(disk + "/out/A.asm"), "START:\tLD\tA,5 AND 3\n\tRET\t\n");
}

/* Each file is closed once read, the skipped ones too, so that many fit under a low limit. */
TEST(Qm2asmFolder, ManySkippedFilesUnderALowLimitOfOpenFiles) {
    if (!program_calls_seen())
        GTEST_SKIP() << "the launcher's own files count against the limit";
    std::vector<disk_file> files{{"ZZ.QM", certain_program()}};
    std::vector<std::string> names(100);
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = "T" + std::to_string(i) + ".TXT";
        files.push_back({names[i].c_str(), text("notes\n")});
    }
    const std::string disk = folder_of("disk", files);
    run_result r = run_script("cd " + shell_word(disk) +
                              " && ulimit -n 64 && qm2asm pasmo -d out * 2>&1 | "
                              "tail -n 1");
    EXPECT_EQ(r.out, "qm2asm: 1 file written to out, every line certain; 100 files skipped (not "
                     "a qelmar2 file: 100)\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Qm2asmFolder, RefusedRuns) {
    const std::string disk = folder_of("disk", {{"A.QM", certain_program()}});
    write_file(disk + "/file", text("not a folder\n"));
    const struct {
        const char *args;
        std::string err;
    } cases[] = {
        {"pasmo -d file A.QM",
         "qm2asm: file: " + text_of(message::cannot_make_folder) + ": Not a directory\n"},
        /* Windows says that a folder under a file is not found. */
        {"pasmo -d file/deeper/out A.QM",
         "qm2asm: file/deeper/out: " + text_of(message::cannot_make_folder) + ": " +
             (program_calls_seen() ? "Not a directory" : "No such file or directory") + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        run_result r = qm2asm_in(disk, c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(names_in(disk), "A.QM file ");
}

/* The folder's parents are made as mkdir -p makes them. */
TEST(Qm2asmFolder, TheFoldersParentsAreMade) {
    const std::string disk = folder_of("disk", {{"A.QM", certain_program()}});
    run_result r = qm2asm_in(disk, "pasmo -d new/deeper//out/ A.QM");
    EXPECT_EQ(r.err, "qm2asm: 1 file written to new/deeper//out/, every line certain\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_in(disk + "/new/deeper/out"), "A.asm ");
}

} // namespace
