#include <gtest/gtest.h>

#include "run.h"

using namespace fx;

namespace {

/* ORG $8000, LD HL,LBL, LBL: NOP, RET: 21 03 80 00 C9, certain for every target. */
bytes certain_code() {
    source_file f;
    f.line({mn::ORG, hex(0x8000)})
        .line({mn::LD, op::HL, COMMA, sym(0)})
        .label(0, {mn::NOP})
        .line({mn::RET});
    return f.end_of_lines().symbol("LBL").file();
}

/*
 * A script that makes, in a folder of the test's own, the stand-in `name`:
 * a program that, given an existing source as $1, writes the bytes (printf's
 * octal escapes) to $2, the code file of pasmo's and z80asm's commands, or
 * fails as `fails` says.  TMPDIR is the folder `tmp` there, which the
 * verify's scratch folder must leave empty.
 */
std::string stand_in(const std::string &name, const std::string &code,
                     const std::string &fails = "") {
    const std::string folder =
        scratch_dir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    return "folder=" + shell_word(folder) +
           "\nrm -rf \"$folder\" && mkdir -p \"$folder/bin\" \"$folder/tmp\"\n"
           "export TMPDIR=\"$folder/tmp\"\n"
           "cat >\"$folder/bin/" +
           name + "\" <<'EOF'\n#!/bin/sh\n[ -f \"$1\" ] || [ -f \"$3\" ] || exit 3\n" + fails +
           "printf '" + code + "' >\"$2\"\nEOF\nchmod +x \"$folder/bin/" + name + "\"\n";
}

/* The lines after the run: its status, and what is left in the scratch folder's place. */
const char STATUS_AND_LEFT[] = "; echo \"status $?\"; ls \"$TMPDIR\"";

/*
 * The stand-in's code is compared line by line: a byte changed names
 * exactly its line, with both codes, and fails the run; the same code
 * passes with the conversion's status.  The source still goes to standard
 * output, as without --verify.
 */
TEST(Qm2asmVerify, AChangedByteNamesItsLine) {
    if (!program_calls_seen())
        GTEST_SKIP() << "the program runs the assembler through the system's sh, which a "
                        "Windows program under wine does not find";
    const std::string path = scratch_file("code.qm", certain_code());
    const std::string source = run_script("qm2asm pasmo " + shell_word(path)).out;
    const struct {
        const char *assembler;
        const char *code;
        std::string out;
        std::string err;
    } cases[] = {
        {"pasmo", "\\041\\003\\200\\377\\311", "status 1\n",
         path + ":3: error: pasmo made FF here; the line means 00\n"},
        {"z80asm", "\\041\\003\\201\\000\\311", "status 1\n",
         path + ":2: error: z80asm made 21 03 81 here; the line means 21 03 80\n"},
        {"pasmo", "\\041\\003\\200\\000\\311", "status 0\n", ""},
        {"pasmo", "\\041\\003\\200\\000\\311\\000", "status 1\n",
         "qm2asm: --verify: pasmo made 1 byte past the program's code\n"},
        {"pasmo", "\\041\\003", "status 1\n",
         path + ":2: error: pasmo made 21 03 here; the line means 21 03 80\n" + path +
             ":3: error: pasmo made nothing here; the line means 00\n" + path +
             ":4: error: pasmo made nothing here; the line means C9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.assembler) + " " + c.code);
        run_result r =
            run_on(path, stand_in(c.assembler, c.code) + "PATH=\"$folder/bin:$PATH\" qm2asm " +
                             c.assembler + " --verify \"$IN\" >\"$folder/out\"" + STATUS_AND_LEFT +
                             "\ncat \"$folder/out\"");
        EXPECT_EQ(r.out, c.out + source);
        EXPECT_EQ(r.err, c.err);
    }
}

/*
 * An assembler that is missing, or that fails, is told with the command and
 * the package that holds it, and fails the run.
 */
TEST(Qm2asmVerify, AMissingOrFailingAssembler) {
    if (!program_calls_seen())
        GTEST_SKIP() << "the program runs the assembler through the system's sh, which a "
                        "Windows program under wine does not find";
    const std::string path = scratch_file("code.qm", certain_code());
    /* A launcher of the program (qemu) is found before PATH leaves it out. */
    const std::string missing =
        stand_in("other", "") +
        "qm2asm_command[0]=$(command -v \"${qm2asm_command[0]}\")\n"
        "PATH=\"$folder/bin\" qm2asm pasmo --verify \"$IN\" >/dev/null" +
        STATUS_AND_LEFT + "\nPATH=\"$folder/bin\" /bin/sh -c 'pasmo \"$1\" \"$2\"' sh a b 2>&1";
    run_result r = run_on(path, missing);
    const std::string said = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(r.out, "status 1\n" + said);
    EXPECT_EQ(said.substr(said.size() - std::string("pasmo: not found\n").size()),
              "pasmo: not found\n");
    EXPECT_EQ(r.err, "qm2asm: --verify: pasmo is not installed (" +
                         said.substr(0, said.size() - 1) +
                         "); the command is pasmo \"$1\" \"$2\", from Debian's package pasmo\n");

    run_result failing =
        run_on(path, stand_in("z80asm", "", "echo 'no room' >&2; exit 4\n") +
                         "PATH=\"$folder/bin:$PATH\" qm2asm z80asm --verify \"$IN\" >/dev/null" +
                         STATUS_AND_LEFT);
    EXPECT_EQ(failing.out, "status 1\n");
    EXPECT_EQ(failing.err,
              "qm2asm: --verify: z80asm failed on source.asm with status 4 (no room); the "
              "command is z80asm -o \"$2\" \"$1\", from Debian's package z80asm\n");
}

/*
 * With -d each program is assembled from the folder, a line of an included
 * file named in its written file; a written name that holds the shell's
 * words reaches the assembler as a name, and runs nothing.
 */
TEST(Qm2asmVerify, AFolderRun) {
    if (!program_calls_seen())
        GTEST_SKIP() << "the program runs the assembler through the system's sh, which a "
                        "Windows program under wine does not find";
    source_file main, lib;
    main.line({mn::ORG, hex(0x8000)}).line({mn::INCLUDE, str("LIB.QM")}).line({mn::RET});
    lib.line({mn::LD, op::A, COMMA, dec(5)});
    const std::string named =
        scratch_file("M;touch PWNED;$(touch PWNED).QM", main.end_of_lines().file());
    const std::string included = scratch_file("LIB.QM", lib.end_of_lines().file());
    const struct {
        const char *code;
        std::string out;
        std::string err;
    } cases[] = {
        {"\\076\\005\\311", "status 0\n", ""},
        {"\\076\\006\\311", "status 1\n",
         "out/LIB.asm:1: error: pasmo made 3E 06 here; the line means 3E 05\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        run_result r =
            run_script(stand_in("pasmo", c.code) + "cd \"$folder\" && cp " + shell_word(named) +
                       " 'M;touch PWNED;$(touch PWNED).QM' && cp " + shell_word(included) +
                       " LIB.QM\nPATH=\"$folder/bin:$PATH\" qm2asm pasmo --verify -d out *.QM" +
                       STATUS_AND_LEFT + "; ls . out");
        EXPECT_EQ(r.out, c.out + ".:\nLIB.QM\nM;touch PWNED;$(touch "
                                 "PWNED).QM\nbin\nout\ntmp\n\nout:\nLIB.asm\nM;touch "
                                 "PWNED;$(touch PWNED).asm\n");
        EXPECT_EQ(r.err, "qm2asm: 2 files written to out, every line certain\n" + c.err);
    }
}

} // namespace
