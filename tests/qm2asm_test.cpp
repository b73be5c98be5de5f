#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "example_program.h"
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

/*
 * The example disk for each target: every tokenised file written to the
 * folder, the INCLUDEs naming their sources, the cut-short file named at the
 * lines of the written file, the text refused, and status 1 for it.
 */
TEST(Qm2asmFolder, TheExampleDiskForEachTarget) {
    const std::string disk = folder_of("disk", disk_files());
    for (const char *assembler : {"pasmo", "z80asm", "gnu-as"}) {
        SCOPED_TRACE(assembler);
        const std::string out = scratch_file(std::string("out-") + assembler, {});
        std::filesystem::remove(out);
        run_result r = run_script("cd " + shell_word(disk) + " && qm2asm " + assembler + " -d " +
                                  shell_word(out) + " *");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qm2asm: NOTES.TXT: " + text_of(message::not_qelmar2_file) + "\n" + out +
                             "/BORDER.asm:1: warning: the name of symbol 0 is cut short by the "
                             "end of the file: BORD is as far as it goes\n" +
                             out +
                             "/BORDER.asm:3: warning: the name of symbol 0 is cut short by the "
                             "end of the file: BORD is as far as it goes\n"
                             "qm2asm: 4 files written to " +
                             out + ", 1 of them with 2 named lines; 1 file refused (" +
                             text_of(message::not_qelmar2_file) + ": 1)\n");
        EXPECT_EQ(r.status, 1);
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

TEST(Qm2asmFolder, StatusZeroOrTwoWhenEveryFileIsWritten) {
    source_file order;
    order.line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)});
    const std::string disk =
        folder_of("disk", {{"A.QM", certain_program()}, {"B.QM", order.end_of_lines().file()}});
    run_result certain = run_script("cd " + shell_word(disk) + " && qm2asm z80asm -d out A.QM");
    EXPECT_EQ(certain.err, "qm2asm: 1 file written to out, every line certain\n");
    EXPECT_EQ(certain.status, 0);
    run_result named = run_script("cd " + shell_word(disk) + " && qm2asm z80asm -d out/ A.QM B.QM");
    EXPECT_EQ(named.err, "out/B.asm:1: warning: z80asm reads 2+3*4 as 2+(3*4) = 14; from left to "
                         "right it is (2+3)*4 = 20\n"
                         "qm2asm: 2 files written to out/, 1 of them with 1 named line\n");
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(read_file(disk + "/out/A.asm"), "START:\tLD\tA,5&3\n\tRET\t\n");
}

TEST(Qm2asmFolder, FilesWhoseNamesMeetAreBothRefusedAndNothingIsOverwritten) {
    const std::string disk = folder_of("disk", {{"GAME.QM", certain_program()},
                                                {"game.q2", certain_program()},
                                                {"LIB.QM", certain_program()}});
    std::filesystem::create_directory(disk + "/out");
    write_file(disk + "/out/GAME.asm", text("kept\n"));
    run_result r =
        run_script("cd " + shell_word(disk) + " && qm2asm pasmo -d out GAME.QM game.q2 LIB.QM");
    const std::string meet = text_of(message::names_meet);
    EXPECT_EQ(r.err, "qm2asm: GAME.QM: GAME.asm: " + meet + "\nqm2asm: game.q2: game.asm: " + meet +
                         "\nqm2asm: 1 file written to out, every line certain; 2 files refused (" +
                         meet + ": 2)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names_in(disk + "/out"), "GAME.asm LIB.asm ");
    EXPECT_EQ(read_file(disk + "/out/GAME.asm"), "kept\n");
}

/* A source that cannot take its name leaves nothing behind, and the others are written. */
TEST(Qm2asmFolder, AFileThatCannotBeWrittenLeavesNoPartOfIt) {
    const std::string disk =
        folder_of("disk", {{"A.QM", certain_program()}, {"B.QM", certain_program()}});
    std::filesystem::create_directories(disk + "/out/A.asm/taken");
    run_result r = run_script("cd " + shell_word(disk) + " && qm2asm pasmo -d out A.QM B.QM");
    EXPECT_EQ(r.err, "qm2asm: out/A.asm: " + text_of(message::cannot_write_file) +
                         "\nqm2asm: 1 file written to out, every line certain; 1 file refused (" +
                         text_of(message::cannot_write_file) + ": 1)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names_in(disk + "/out"), "A.asm B.asm ");
    EXPECT_EQ(names_in(disk + "/out/A.asm"), "taken ");
}

TEST(Qm2asmFolder, RefusedRuns) {
    const std::string disk = folder_of("disk", {{"A.QM", certain_program()}});
    write_file(disk + "/file", text("not a folder\n"));
    const struct {
        const char *args;
        std::string err;
    } cases[] = {
        {"pasmo -d out", usage_failure(message::syntax_error)},
        {"pasmo -d", usage_failure(message::syntax_error)},
        {"nasm -d out A.QM", usage_failure(message::unknown_assembler)},
        {"pasmo -d file A.QM", "qm2asm: file: " + text_of(message::cannot_make_folder) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        run_result r = run_script("cd " + shell_word(disk) + " && qm2asm " + c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(names_in(disk), "A.QM file ");
}

TEST(Qm2asm, HelpAndVersionOnStandardOutput) {
    run_result help = run_script("qm2asm --help");
    EXPECT_EQ(help.out.substr(0, help.out.find('\n')), QM2ASM_USAGE_LINE);
    EXPECT_NE(help.out.find("qm2asm ASSEMBLER -d DIR FILE..."), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    run_result version = run_script("qm2asm --version");
    EXPECT_EQ(version.out, "qm2asm " QM2TXT_VERSION "\n");
    EXPECT_EQ(version.status, 0);
}

/*
 * --list-targets writes each target of the usage line, in its order, as five
 * fields apart by tabs; --help names each with its title, the titles in one
 * column after the longest name.
 */
TEST(Qm2asm, ListTargetsAndTheHelpsColumn) {
    run_result list = run_script("qm2asm --list-targets");
    run_result help = run_script("qm2asm --help");
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.status, 0);
    std::istringstream lines(list.out);
    std::string names;
    std::size_t width = 0;
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line + "\t");
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << line;
        for (std::size_t f = 0; f < 4; ++f)
            EXPECT_FALSE(fields[f].empty()) << line;
        names += (names.empty() ? "" : "|") + fields[0];
        width = std::max(width, fields[0].size());
        entries.emplace_back(fields[0], fields[1]);
    }
    EXPECT_EQ("usage: qm2asm " + names + " [file | -d DIR FILE...]", QM2ASM_USAGE_LINE);
    for (const auto &e : entries) {
        std::string row =
            "\n  " + e.first + std::string(width + 2 - e.first.size(), ' ') + e.second + "\n";
        EXPECT_NE(help.out.find(row), std::string::npos) << row << help.out;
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
