#include <gtest/gtest.h>

#include <filesystem>

#include "example_program.h"
#include "run.h"

using namespace fx;

namespace {

/* The bytes that the script's standard output holds, in hex, apart by spaces. */
const char HEX[] = " | od -An -v -tx1 | tr -s ' \\n' ' '";

struct code_case {
    const char *what;
    bytes file;
    std::string code; /* od's hex, empty for none */
    std::string said; /* after "FILE:" */
    int status;
};

/*
 * The code of one file on standard output: laid out by address from the
 * first byte made, the gaps filled with zeros, or nothing and each line
 * whose code cannot be known named at its line of the tokenised file.
 */
TEST(Qm2asmBin, OneFilesCodeOrItsErrors) {
    source_file forward, back, undefined, wide, cycle, doubt, before_org;
    forward.line({mn::ORG, hex(0x8000)}).line({mn::LD, op::HL, COMMA, sym(0)});
    forward.label(0, {mn::EQU, sym(1)}).label(1, {mn::NOP});
    forward.line({mn::ORG, hex(0x8006)}).line({mn::DB, dec(7)});
    back.line({mn::ORG, hex(0x8000)})
        .line({mn::NOP})
        .line({mn::NOP})
        .line({mn::ORG, hex(0x8001)})
        .line({mn::NOP});
    undefined.line({mn::LD, op::HL, COMMA, sym(0)}).line({mn::RET});
    wide.line({mn::LD, op::A, COMMA, dec(300)}).line({mn::ORG, hex(0xFFFF)}).line({mn::DW, dec(1)});
    cycle.label(0, {mn::EQU, sym(1), PLUS, dec(1)})
        .label(1, {mn::EQU, sym(0)})
        .line({mn::DW, sym(0)});
    doubt.line({mn::DW, dec(2), PLUS, dec(3), TIMES, dec(4)}).line({mn::RET});
    before_org.line({mn::NOP}).line({mn::ORG, dec(3)}).line({mn::RET});
    const code_case cases[] = {
        {"a forward EQU and a gap", forward.end_of_lines().symbol("X").symbol("LBL").file(),
         " 21 03 80 00 00 00 07 ", "", 0},
        {"an ORG that moves back", back.end_of_lines().file(), "",
         "4: error: ORG moves back from $8002 to $8001\n", 2},
        {"a symbol that nothing defines", undefined.end_of_lines().symbol("K").file(), "",
         "1: error: K is not defined in the run\n", 2},
        {"a value past a byte, and code past memory", wide.end_of_lines().file(), "",
         "1: error: a value that does not fit its byte\n"
         "3: error: the code passes the end of memory, $FFFF\n",
         2},
        {"a cycle of EQUs", cycle.end_of_lines().symbol("PA").symbol("QB").file(), "",
         "1: error: the value of PA depends on itself\n2: error: the value of QB depends on "
         "itself\n"
         "3: error: the value of PA depends on itself\n",
         2},
        {"a line whose meaning is in doubt", doubt.end_of_lines().file(), " 14 00 c9 ",
         "1: warning: pasmo reads 2+3*4 as 2+(3*4) = 14; from left to right it is (2+3)*4 = 20\n",
         0},
        {"code before the first ORG", before_org.end_of_lines().file(), " 00 00 00 c9 ", "", 0},
    };
    for (const code_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch_file("code.qm", c.file);
        run_result r = run_on(path, std::string("qm2asm bin \"$IN\"") + HEX);
        EXPECT_EQ(r.out, c.code);
        std::string said;
        for (std::size_t at = 0, next; at < c.said.size(); at = next + 1) {
            next = c.said.find('\n', at);
            said += path + ":" + c.said.substr(at, next + 1 - at);
        }
        EXPECT_EQ(r.err, said);
        EXPECT_EQ(r.status, c.status);
    }
}

/* The example's code, the one line whose meaning is in doubt named as the conversion names it. */
TEST(Qm2asmBin, TheExample) {
    run_result r = run_on(EXAMPLE, "qm2asm bin \"$IN\" | md5sum; echo \"${PIPESTATUS[0]}\"");
    EXPECT_EQ(r.out, "9a4ee6833284207c8b8b2aea3bb8ddc0  -\n0\n");
    EXPECT_EQ(r.err, EXAMPLE +
                         ":28: warning: pasmo reads 2*3+1000/10 as (2*3)+(1000/10) = 106; from "
                         "left to right it is ((2*3)+1000)/10 = 100\n");
}

/*
 * A script that makes the folder `folder` in the scratch folder, empty,
 * holding the files, and goes into it.
 */
std::string into_folder(const std::string &folder, const std::vector<disk_file> &files) {
    std::string script = "cd " + shell_word(scratch_dir()) + " && rm -rf " + folder + " && mkdir " +
                         folder + " && cd " + folder + "\n";
    for (const disk_file &f : files)
        script += "cp " + shell_word(scratch_file(f.name, f.content)) + " " + f.name + "\n";
    return script;
}

/* MAIN INCLUDEs LIB, whose code cannot be known; GOOD is a program of its own. */
std::vector<disk_file> run_with_an_error() {
    source_file main, lib, good;
    main.line({mn::ORG, hex(0x8000)}).line({mn::INCLUDE, str("LIB.QM")}).line({mn::RET});
    lib.line({mn::LD, op::A, COMMA, dec(300)});
    good.line({mn::ORG, hex(0x9000)}).line({mn::NOP});
    return {{"MAIN.QM", main.end_of_lines().file()},
            {"LIB.QM", lib.end_of_lines().file()},
            {"GOOD.QM", good.end_of_lines().file()}};
}

/*
 * The example disk: a code file for each file that no other includes, the
 * disk's program (MAIN, with SCREEN and TEXT) and the cut-short BORDER, named
 * at the lines of the tokenised file.
 */
TEST(Qm2asmBin, TheExampleDisk) {
    run_result r =
        run_script(into_folder("disk", disk_files()) +
                   "qm2asm bin -d out *; echo \"status $?\"; ls out; md5sum out/MAIN.bin; "
                   "od -An -tx1 out/BORDER.bin");
    const std::string border =
        ": warning: the name of symbol 0 is cut short by the end of the file: BORD is as far as "
        "it goes\n";
    EXPECT_EQ(r.out, "status 0\nBORDER.bin\nMAIN.bin\n86c7ff40831b5afb2a9b953a3de3c9cc  "
                     "out/MAIN.bin\n 3e 02 d3 fe c9\n");
    EXPECT_EQ(r.err, "qm2asm: NOTES.TXT: not a qelmar2 file, skipped\nBORDER.QM:1" + border +
                         "BORDER.QM:3" + border +
                         "qm2asm: 2 programs' code written to out; 2 named lines: 0 errors, 2 "
                         "warnings; 1 file skipped\n");
}

/*
 * A program whose included file has an error is not written, not even in
 * part, and the other programs are; a code file that cannot be written is
 * named with the system's reason and fails the run.
 */
TEST(Qm2asmBin, AProgramWithAnErrorIsNotWritten) {
    const std::string setup = into_folder("run", run_with_an_error());
    run_result r =
        run_script(setup + "qm2asm bin -d out *; echo \"status $?\"; ls out; od -An -tx1 out/*");
    EXPECT_EQ(r.out, "status 2\nGOOD.bin\n 00\n");
    EXPECT_EQ(r.err, "LIB.QM:1: error: a value that does not fit its byte\n"
                     "qm2asm: 1 program's code written to out, 1 program not written for its "
                     "errors; 1 named line: 1 error, 0 warnings\n");
    run_result full = run_script(setup + "mkdir -p out/GOOD.bin; qm2asm bin -d out GOOD.QM; echo "
                                         "\"status $?\"; ls out out/GOOD.bin");
    EXPECT_EQ(full.out, "status 1\nout:\nGOOD.bin\n\nout/GOOD.bin:\n");
    /* The system's reason is its own: Windows refuses a rename onto a folder as no permission. */
    const std::string reason = program_calls_seen() ? "Is a directory" : "Permission denied";
    EXPECT_EQ(full.err, "qm2asm: out/GOOD.bin: cannot write file: " + reason +
                            "\n"
                            "qm2asm: 0 programs' code written to out, every line certain; 1 file "
                            "refused\n");
}

} // namespace
