#include <gtest/gtest.h>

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

/*
 * Named lines are told as FILE:LINE: message, FILE being the name given; a
 * source with warnings only ends with status 0, as a compiler's does, so that
 * the assembler runs after it, and one with an error line, which stops the
 * assembler, with status 2.
 */
TEST(Qm2asm, WarningsGiveStatus0AndErrorsStatus2) {
    source_file order;
    order.line({mn::ORG, hex(0x8000)}).line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)});
    source_file wide;
    wide.line({mn::LD, op::A, COMMA, dec(300)}).line({mn::RET});
    const struct {
        const char *name;
        bytes program;
        std::string out;
        std::string said;
        int status;
    } cases[] = {
        {"order.qm", order.end_of_lines().file(), "\tORG\t$8000\n\tDW\t2+3*4\n",
         ":2: warning: gnu-as reads 2+3*4 as 2+(3*4) = 14; from left to right it is (2+3)*4 = 20\n",
         0},
        {"wide.qm", wide.end_of_lines().file(), "\t.error\t; LD\tA,300\n\tRET\t\n",
         ":1: error: 300 does not fit in a byte: write a value from -128 to 255\n", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch_file(c.name, c.program);
        run_result named = run_on(path, R"(qm2asm gnu-as "$IN")");
        EXPECT_EQ(named.out, c.out);
        EXPECT_EQ(named.err, path + c.said);
        EXPECT_EQ(named.status, c.status);
        run_result piped = run_on(path, R"(cat "$IN" | qm2asm gnu-as)");
        EXPECT_EQ(piped.out, c.out);
        EXPECT_EQ(piped.err, "<stdin>" + c.said);
        EXPECT_EQ(piped.status, c.status);
    }
}

/*
 * What each command line says, on standard error with the usage line: the
 * word typed and the choices, what is missing and the option not known.
 */
TEST(Qm2asm, RefusalsGoToStandardErrorWithTheUsageLine) {
    const std::string good = scratch_file("good.qm", certain_program());
    const std::string folder = scratch_file("folder", {});
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    const std::string choose = "; choose pasmo, z80asm, gnu-as or bin";
    const struct {
        std::string args;
        std::string said;
    } cases[] = {
        {"", "name the assembler: pasmo, z80asm, gnu-as or bin"},
        {good, "unknown assembler \"" + good + "\"" + choose},
        {"pasmoo " + good, "unknown assembler \"pasmoo\"" + choose},
        {"Pasmo " + good, "unknown assembler \"Pasmo\"" + choose},
        {"gas", "unknown assembler \"gas\"" + choose},
        {"pasmo " + good + " " + good, text_of(message::more_than_one_file)},
        {"pasmo --dir out " + good, "unknown option \"--dir\""},
        {"pasmo -x " + good, "unknown option \"-x\""},
        {"pasmo -- -d", text_of(message::cannot_open_file)},
        {"pasmo -d", text_of(message::folder_missing)},
        {"pasmo -d out", "-d out names no FILE to convert"},
        {"-d out pasmo", "-d out names no FILE to convert"},
        {"pasmo -d a -d b " + good, text_of(message::folder_given_twice)},
        {"pasmo " + good + "-missing", text_of(message::cannot_open_file)},
        {"pasmo " + scratch_file("text.qm", text("LD A,5")), text_of(message::not_qelmar2_file)},
        {"pasmo " + folder, folder + ": is a folder"},
        {"pasmo </dev/null", text_of(message::not_qelmar2_file)},
        {"bin --verify " + good, "--verify checks an assembler's code: bin writes the code itself"},
        {"bin " + good + " " + good, text_of(message::more_than_one_file)},
        {"bin " + folder, folder + ": is a folder"},
        {"bin </dev/null", text_of(message::not_qelmar2_file)},
        {"pasmo - </dev/null", text_of(message::not_qelmar2_file)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        run_result r = run_script("qm2asm " + c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qm2asm: " + c.said + "\n" + QM2ASM_USAGE_LINE + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

/* - is standard input, and after -- a FILE may start with a dash. */
TEST(Qm2asm, DashIsStandardInputAndDoubleDashEndsTheOptions) {
    const std::string path = scratch_file("-d", certain_program());
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const std::string &script :
         {"qm2asm z80asm - <" + shell_word(path),
          "cd " + shell_word(folder) + " && qm2asm z80asm -- " + shell_word(name)}) {
        SCOPED_TRACE(script);
        run_result r = run_script(script);
        EXPECT_EQ(r.out, "START:\tLD\tA,5&3\n\tRET\t\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

/* The help and the version, wherever they are asked for before --, and whatever else is there. */
TEST(Qm2asm, HelpAndVersionOnStandardOutput) {
    for (const char *args :
         {"--help", "-h", "pasmo --help", "nasm -d out -h", "pasmo -d out x --help"}) {
        SCOPED_TRACE(args);
        run_result help = run_script(std::string("qm2asm ") + args);
        EXPECT_EQ(help.out.substr(0, help.out.find('\n')), QM2ASM_USAGE_LINE);
        EXPECT_NE(help.out.find("qm2asm ASSEMBLER -d DIR FILE..."), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.status, 0);
    }
    for (const char *args : {"--version", "pasmo x y --version"}) {
        SCOPED_TRACE(args);
        run_result version = run_script(std::string("qm2asm ") + args);
        EXPECT_EQ(version.out, "qm2asm " QM2TXT_VERSION "\n");
        EXPECT_EQ(version.status, 0);
    }
    run_result file = run_script("qm2asm pasmo -- --help");
    EXPECT_EQ(file.err, usage_failure(message::cannot_open_file));
    EXPECT_EQ(file.status, 1);
}

/*
 * --list-targets writes each target of the usage line, in its order, as six
 * fields apart by tabs, the last "source", then the code form's line, with
 * only its name, title and "code"; --help names each target with its title,
 * the titles in one column after the longest name.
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
    std::vector<std::string> code_form;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line + "\t");
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 6u) << line;
        names += (names.empty() ? "" : "|") + fields[0];
        if (fields[5] == "code") {
            code_form = fields;
            continue;
        }
        EXPECT_EQ(fields[5], "source") << line;
        EXPECT_TRUE(code_form.empty()) << "a target after the code form: " << line;
        for (std::size_t f = 0; f < 4; ++f)
            EXPECT_FALSE(fields[f].empty()) << line;
        width = std::max(width, fields[0].size());
        entries.emplace_back(fields[0], fields[1]);
    }
    EXPECT_EQ(code_form, (std::vector<std::string>{"bin", "Z80 code", "", "", "", "code"}));
    EXPECT_EQ("usage: qm2asm " + names + " [--verify] [file | -d DIR FILE...]", QM2ASM_USAGE_LINE);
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

/* A name of four letters for each symbol index below 26 * 26 * 26. */
std::string letters_name(unsigned i) {
    return {'L', static_cast<char>('A' + i / 676), static_cast<char>('A' + i / 26 % 26),
            static_cast<char>('A' + i % 26)};
}

/*
 * A file of many thousand lines is converted in pieces on the processors
 * that the program may use: its source and what is said of it are the same,
 * line for line and in the same order, where it may use one processor only.
 * The last line defines the first line's label again.
 */
TEST(Qm2asm, ALargeFileIsTheSameOnOneProcessorAndOnMany) {
    constexpr unsigned REPEATS = 2500;
    source_file f;
    std::string out;
    std::string said;
    for (unsigned i = 0; i < REPEATS; ++i) {
        f.label(i, {mn::RET})
            .line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)})
            .line({mn::LD, op::A, COMMA, dec(300)})
            .line({mn::JP, sym(i)});
        const std::string name = letters_name(i);
        out += name + ":\tRET\t\n\tDW\t2+3*4\n\t.error\t; LD\tA,300\n\tJP\t" + name + "\n";
        said += ":" + std::to_string(4 * i + 2) +
                ": warning: gnu-as reads 2+3*4 as 2+(3*4) = 14; from left to right it is "
                "(2+3)*4 = 20\n:" +
                std::to_string(4 * i + 3) +
                ": error: 300 does not fit in a byte: write a value from -128 to 255\n";
    }
    f.label(0, {mn::NOP}).end_of_lines();
    out += ".error\t; LAAA:\tNOP\t\n";
    said += ":" + std::to_string(4 * REPEATS + 1) +
            ": error: the label LAAA is defined again: line 1 defined it first\n";
    for (unsigned i = 0; i < REPEATS; ++i)
        f.symbol(letters_name(i));
    const std::string path = scratch_file("large.qm", f.file());
    std::string expected_said;
    for (std::size_t at = 0, next; at < said.size(); at = next + 1) {
        next = said.find('\n', at);
        expected_said += path + said.substr(at, next - at + 1);
    }
    std::vector<std::string> commands = {R"(qm2asm gnu-as "$IN")"};
    if (machine_has("taskset -c 0 true"))
        commands.push_back(R"(taskset -c 0 "${qm2asm_command[@]}" gnu-as "$IN")");
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        run_result r = run_on(path, command);
        EXPECT_TRUE(same_text(r.out, out));
        EXPECT_TRUE(same_text(r.err, expected_said));
        EXPECT_EQ(r.status, 2);
    }
}

} // namespace
