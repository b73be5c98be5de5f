/*
 * Builds small tokenised source files in memory, converts them as one run for pasmo, z80asm or GNU
 * as, and compares the source, the messages and the status with what is expected. convert_run
 * plans the batch, gathers the facts of the files together and then converts the first file with
 * them. The first test feeds a table of cases through check. The second sets jumps at both ends of
 * their reach, and the last two build long runs, where the size of an address or the place of an
 * INCLUDE decides whether an ORG moves back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "disk/batch.h"
#include "fixture.h"

using namespace fx;

/*
 * Whole runs whose meaning rests on the addresses that only the run's
 * assembly knows: each case's files are converted together, as -d converts
 * them, and the main file's source and what is said of it are checked for
 * every target.
 */

namespace {

/* A run's files: MAIN.QM first, then LIB.QM if the case has one. */
struct run_case {
    const char *what;
    std::vector<bytes> files;
    /* The main file's source and what is said of it, by target. */
    struct expected {
        const char *target;
        const char *source;
        const char *said;
    };
    // A target without an entry is not checked: the case of ORG backwards has none for z80asm, and
    // the division has one for z80asm alone.
    std::vector<expected> by_target;
};

struct converted {
    std::string source;
    std::string said;
    convert_status status;
};

// Converts the first file as part of the whole run: LIB.QM takes part in the include names and the
// facts, but its own source and messages are not collected.
converted convert_run(const std::vector<bytes> &files, const char *target) {
    const std::vector<std::string> names = {"MAIN.QM", "LIB.QM"};
    // There are two names, so a case may have at most two files. With one file LIB.QM stays out of
    // the batch, and an INCLUDE of it names a file outside the run.
    const batch b =
        plan_batch("out", std::vector<std::string>(names.begin(), names.begin() + files.size()));
    const include_names includes = includes_of(b);
    std::vector<held_file> held;
    for (std::size_t i = 0; i < files.size(); ++i)
        held.push_back(held_file{files[i].data(), files[i].size(), b.files[i].written});
    // The facts are gathered from the whole run before the conversion, since MAIN's lines may need
    // addresses and values that LIB settles; facts[0] are MAIN's.
    const std::vector<run_facts> facts = facts_of_held(held, &includes);
    converted c{};
    c.said = written_by([&](std::FILE *err) {
        c.source = written_by([&](std::FILE *out) {
            diagnostics d{"MAIN.asm", write_diagnostics, err};
            c.status = convert_file(files[0].data(), files[0].size(), *find_target(target), out, d,
                                    &includes, &facts[0]);
        });
    });
    return c;
}

/* The status that what is said gives: named with any message, else certain. */
convert_status status_of(const char *said) {
    return *said != '\0' ? convert_status::named : convert_status::certain;
}

void check(const run_case &c) {
    for (const run_case::expected &e : c.by_target) {
        const converted got = convert_run(c.files, e.target);
        // EXPECT lets the later checks run after a mismatch, so one failure does not hide the
        // messages, the status or the other targets.
        EXPECT_EQ(got.source, e.source) << c.what << ", " << e.target;
        EXPECT_EQ(got.said, e.said) << c.what << ", " << e.target;
        EXPECT_EQ(got.status, status_of(e.said)) << c.what << ", " << e.target;
    }
}

/* The file of one line of a number alone: an EQU's value. */
bytes lib_of(std::initializer_list<bytes> equ, const char *name) {
    source_file f;
    // Symbols are numbered in the order of the symbol() calls, so label 0 gets the name given
    // here.
    f.label(0, equ).end_of_lines().symbol(name);
    return f.file();
}

/*
 * ORG $8000, then SZ: EQU L2-L1 where `sized`, the line of DS, and L1: NOP and
 * L2: NOP after it: symbols 0, 1 and 2 are L1, L2 and SZ.
 */
bytes before_two_labels(bool sized, const bytes &space) {
    source_file f;
    f.line({mn::ORG, hex(0x8000)});
    if (sized)
        f.label(2, {mn::EQU, sym(1), MINUS, sym(0)});
    // With a space of one byte, L1 is $8001 and L2 is $8002. L2-L1 is 1 whatever the space takes,
    // as both labels move together, so a size made of them can be solved though it stands before
    // them.
    f.line({space}).label(0, {mn::NOP}).label(1, {mn::NOP}).end_of_lines();
    f.symbol("L1").symbol("L2").symbol("SZ");
    return f.file();
}

} // namespace

// The builders make the files first; the table then gives the source and messages expected for a
// target, and the loop at the end checks them. Symbol numbers belong to one file, and across files
// a symbol is matched by its name.
TEST(Addresses, WhatEachTargetGetsWhereTheRunsAddressesDecide) {
    enum : unsigned { L1, L2, SZ, K };
    source_file later_label;
    // L2-L1 is $9001-$9000, so DS takes 1 byte and ends at $8001. For the second ORG z80asm is
    // given DEFS 4095, the $FFF bytes from $8001 to $9000.
    later_label.line({mn::ORG, hex(0x8000)})
        .line({mn::DS, sym(L2), MINUS, sym(L1)})
        .line({mn::ORG, hex(0x9000)})
        .label(L1, {mn::NOP})
        .label(L2, {mn::NOP})
        .end_of_lines()
        .symbol("L1")
        .symbol("L2");
    const bytes filled =
        before_two_labels(false, join({mn::DEFS, sym(L2), MINUS, sym(L1), COMMA, hex(0xAA)}));
    // The size that rests on later labels is written as its value, with the operands as they stood
    // kept behind the semicolon.
    const char filled_source[] =
        "\tORG\t$8000\n\tDEFS\t1,$AA\t; L2-L1,$AA\nL1:\tNOP\t\nL2:\tNOP\t\n";
    // Size and fill both rest on later labels here. pasmo and z80asm get SZ as the number 1 and
    // keep the DS as it stands. GNU as keeps the EQU of labels and gets the 1 in the DS instead,
    // with its fill left as L2-L1; in the next case, which has no fill, it keeps DS SZ too.
    const bytes filled_by_labels =
        before_two_labels(true, join({mn::DS, sym(SZ), COMMA, sym(L2), MINUS, sym(L1)}));
    const bytes equ_of_later = before_two_labels(true, join({mn::DS, sym(SZ)}));
    /* LA: DS LB-LA before LB: any size is its own solution, so it has no one value. */
    source_file no_one_size;
    // If DS takes n bytes, LB is $8000+n and LB-LA is n again. The three targets get the same
    // .error line but not the same message: pasmo and z80asm need the size known where the line
    // stands, while for GNU as the reason is that there is no one value.
    no_one_size.line({mn::ORG, hex(0x8000)})
        .label(0, {mn::DS, sym(1), MINUS, sym(0)})
        .label(1, {mn::NOP})
        .end_of_lines()
        .symbol("LA")
        .symbol("LB");
    source_file gap;
    // The NOP leaves $ at $8001, so the ORG goes to $8005. pasmo and GNU as keep it, while z80asm
    // gets the gap as DEFS 4.
    gap.line({mn::ORG, hex(0x8000)})
        .line({mn::NOP})
        .line({mn::ORG, op::HERE, PLUS, dec(4)})
        .line({mn::NOP})
        .end_of_lines();
    source_file back;
    // The NOP at $8010 leaves $ at $8011, past $8004. The same step back is a warning for pasmo,
    // which keeps the ORG, and an error for GNU as.
    back.line({mn::ORG, hex(0x8010)}).line({mn::NOP}).line({mn::ORG, hex(0x8004)}).end_of_lines();
    source_file divided;
    // K is 4 in LIB, which is included after the line that divides by it. z80asm's target is
    // marked as dividing by later symbols as by zero, so the value goes into the line: 12/4.
    divided.line({mn::ORG, hex(0x8000)})
        .line({mn::LD, op::HL, COMMA, dec(12), DIVIDE, sym(0)})
        .line({mn::INCLUDE, str("LIB")})
        .end_of_lines()
        .symbol("K");
    enum : unsigned { SA, SB, SC, SD, SE, SF };
    source_file chain;
    chain.line({mn::DW, sym(SA)});
    for (unsigned s = SA; s < SF; ++s)
        chain.label(s, {mn::EQU, sym(s + 1), PLUS, dec(1)});
    chain.label(SF, {mn::EQU, dec(5)}).end_of_lines();
    for (const char *name : {"SA", "SB", "SC", "SD", "SE", "SF"})
        chain.symbol(name);
    /* A record stands at its own place, so that the label of a DS is not defined after it. */
    source_file own_label;
    // LS-LS+2 is 2 wherever LS stands, so the three targets get the operand unchanged, with no
    // number put in its place.
    own_label.label(0, {mn::DS, sym(0), MINUS, sym(0), PLUS, dec(2)})
        .line({mn::NOP})
        .end_of_lines()
        .symbol("LS");
    /* 3*$ at $8001 is $18003, which DS reads in 16 bits. */
    source_file past_16_bits;
    // $18003-$8000 is $10003, which is 3 in 16 bits, the size that pasmo and z80asm get. GNU as
    // gets .error, since it does not take a multiplied $.
    past_16_bits.line({mn::ORG, hex(0x8001)})
        .line({mn::DS, dec(3), TIMES, op::HERE, MINUS, hex(0x8000)})
        .line({mn::NOP})
        .end_of_lines();
    enum : unsigned { CA, CB };
    source_file cycle;
    // Both lines of the cycle are errors, while DW CA, which just uses it, is written without a
    // message.
    cycle.label(CA, {mn::EQU, sym(CB), PLUS, dec(1)})
        .label(CB, {mn::EQU, sym(CA), PLUS, dec(1)})
        .line({mn::DW, sym(CA)})
        .end_of_lines()
        .symbol("CA")
        .symbol("CB");
    /* X: EQU Y+1 here, Y: EQU X+1 in the file included before it. */
    source_file cycle_main;
    cycle_main.line({mn::INCLUDE, str("LIB")})
        .label(0, {mn::EQU, sym(1), PLUS, dec(1)})
        .line({mn::DW, sym(0)})
        .end_of_lines()
        .symbol("X")
        .symbol("Y");
    source_file cycle_lib;
    // The symbol numbers are swapped against MAIN's: 0 is Y here and X there, so the cycle closes
    // by name and not by number.
    cycle_lib.label(0, {mn::EQU, sym(1), PLUS, dec(1)}).end_of_lines().symbol("Y").symbol("X");
    /* Operands that no instruction of the mnemonic takes, which some assemblers drop unsaid. */
    source_file no_instruction;
    // The bare RET at the end is written as usual, so it is the operand of the other RET that is
    // refused and not the mnemonic.
    no_instruction.line({mn::LD, op::A, COMMA, op::B, COMMA, dec(5)})
        .line({mn::RET, dec(5)})
        .line({mn::NOP, dec(5)})
        .line({mn::RET})
        .end_of_lines();
    const char *no_instruction_source =
        "\t.error\t; LD\tA,B,5\n\t.error\t; RET\t5\n\t.error\t; NOP\t5\n\tRET\t\n";
    const char *no_instruction_said =
        "MAIN.asm:1: error: no Z80 instruction takes these operands\n"
        "MAIN.asm:2: error: no Z80 instruction takes these operands\n"
        "MAIN.asm:3: error: no Z80 instruction takes these operands\n";
    /* L2 is defined nowhere, and L1 only after END, which ends the run. */
    source_file undefined;
    // L2 is used on two lines but named at the first alone: GLOBAL draws no message. GNU as gets
    // GLOBAL as a line, and the other two get it as a comment.
    undefined.line({mn::DW, sym(L2)})
        .line({mn::GLOBAL, sym(L2)})
        .line({mn::END, sym(L1)})
        .label(L1, {mn::NOP})
        .end_of_lines()
        .symbol("L1")
        .symbol("L2");
    source_file outside;
    // Just MAIN is in this run, so L2 might be defined in the file that INCLUDE names. The INCLUDE
    // draws the one warning, and L2 draws none.
    outside.line({mn::INCLUDE, str("LIB.QM")})
        .line({mn::DW, sym(L2)})
        .end_of_lines()
        .symbol("L1")
        .symbol("L2");
    source_file again_after_end;
    // The second L1 comes after END, so it does not count as defined again. DB 300 is still warned
    // of there, as 300 is past 255 whatever the run does.
    again_after_end.label(L1, {mn::NOP})
        .line({mn::END})
        .label(L1, {mn::NOP})
        .line({mn::DB, dec(300)})
        .end_of_lines()
        .symbol("L1");
    const char again_after_end_source[] = "L1:\tNOP\t\n\tEND\t\nL1:\tNOP\t\n\tDB\t300\n";
    const char again_after_end_said[] =
        "MAIN.asm:4: warning: 300 does not fit in a byte: write a value from -128 to 255; the line "
        "stands after END, which no assembler reads past\n";
    /* L1: EQU 4 in LIB.QM, which MAIN.QM includes before it labels L1. */
    source_file again_in_another;
    // LIB's L1 is met at the INCLUDE, so MAIN's label is the second one. The label is written all
    // the same, with its NOP behind .error.
    again_in_another.line({mn::INCLUDE, str("LIB.QM")}).label(L1, {mn::NOP}).end_of_lines();
    again_in_another.symbol("L1");
    const char again_in_another_source[] = "\tINCLUDE\t\"LIB.asm\"\nL1:\t.error\t; NOP\t\n";
    const char again_in_another_said[] =
        "MAIN.asm:2: error: the label L1 is defined again: another "
        "file of the run defined it first\n";
    const char undefined_said[] =
        "MAIN.asm:1: warning: L2 is defined by no line of the run, so that the assembler will not "
        "find it\nMAIN.asm:3: warning: L1 is defined by no line of the run, so that the assembler "
        "will not find it\n";
    const char outside_source[] = "\tINCLUDE\t\"LIB.QM\"\n\tDW\tL2\n";
    const char outside_said[] =
        "MAIN.asm:1: warning: INCLUDE names \"LIB.QM\", a file that this run does not convert: "
        "written as it stands; convert the files together with -d DIR\n";
    const std::vector<run_case> cases = {
        {"symbols that no line of the run defines",
         {undefined.file()},
         {{"pasmo", "\tDW\tL2\n\t; GLOBAL L2\n\tEND\tL1\nL1:\tNOP\t\n", undefined_said},
          {"z80asm", "\tDW\tL2\n\t; GLOBAL L2\n\tEND\tL1\nL1:\tNOP\t\n", undefined_said},
          {"gnu-as", "\tDW\tL2\n\tGLOBAL\tL2\n\tEND\tL1\nL1:\tNOP\t\n", undefined_said}}},
        {"a label defined again after END, and a byte past a byte",
         {again_after_end.file()},
         {{"pasmo", again_after_end_source, again_after_end_said},
          {"z80asm", again_after_end_source, again_after_end_said},
          {"gnu-as", again_after_end_source, again_after_end_said}}},
        {"a label that an included file defined first",
         {again_in_another.file(), lib_of({mn::EQU, dec(4)}, "L1")},
         {{"pasmo", again_in_another_source, again_in_another_said},
          {"z80asm", again_in_another_source, again_in_another_said},
          {"gnu-as", again_in_another_source, again_in_another_said}}},
        {"symbols of a file outside the run, which may define them",
         {outside.file()},
         {{"pasmo", outside_source, outside_said},
          {"z80asm", outside_source, outside_said},
          {"gnu-as", outside_source, outside_said}}},
        {"lines that are no instruction",
         {no_instruction.file()},
         {{"pasmo", no_instruction_source, no_instruction_said},
          {"z80asm", no_instruction_source, no_instruction_said},
          {"gnu-as", no_instruction_source, no_instruction_said}}},
        {"DS of later labels, after an ORG that the run knows",
         {later_label.file()},
         {{"pasmo", "\tORG\t$8000\n\tDS\t1\t; L2-L1\n\tORG\t$9000\nL1:\tNOP\t\nL2:\tNOP\t\n", ""},
          {"z80asm",
           "\tORG\t$8000\n\tDS\t1\t; L2-L1\n\tDEFS\t4095\t; ORG $9000\nL1:\tNOP\t\nL2:\tNOP\t\n",
           ""},
          {"gnu-as", "\tORG\t$8000\n\tDS\t1\t; L2-L1\n\tORG\t$9000\nL1:\tNOP\t\nL2:\tNOP\t\n",
           ""}}},
        {"DS of later labels with a fill",
         {filled},
         {{"pasmo", filled_source, ""},
          {"z80asm", filled_source, ""},
          {"gnu-as", filled_source, ""}}},
        {"DS of an EQU of later labels with a fill of labels",
         {filled_by_labels},
         {{"pasmo", "\tORG\t$8000\nSZ:\tEQU\t1\t; L2-L1\n\tDS\tSZ,L2-L1\nL1:\tNOP\t\nL2:\tNOP\t\n",
           ""},
          {"z80asm", "\tORG\t$8000\nSZ:\tEQU\t1\t; L2-L1\n\tDS\tSZ,L2-L1\nL1:\tNOP\t\nL2:\tNOP\t\n",
           ""},
          {"gnu-as",
           "\tORG\t$8000\nSZ:\tEQU\tL2-L1\n\tDS\t1,L2-L1\t; SZ,L2-L1\nL1:\tNOP\t\nL2:\tNOP\t\n",
           ""}}},
        {"DS of an EQU of later labels",
         {equ_of_later},
         {{"pasmo", "\tORG\t$8000\nSZ:\tEQU\t1\t; L2-L1\n\tDS\tSZ\nL1:\tNOP\t\nL2:\tNOP\t\n", ""},
          {"z80asm", "\tORG\t$8000\nSZ:\tEQU\t1\t; L2-L1\n\tDS\tSZ\nL1:\tNOP\t\nL2:\tNOP\t\n", ""},
          {"gnu-as", "\tORG\t$8000\nSZ:\tEQU\tL2-L1\n\tDS\tSZ\nL1:\tNOP\t\nL2:\tNOP\t\n", ""}}},
        {"DS with no one size",
         {no_one_size.file()},
         {{"pasmo", "\tORG\t$8000\nLA:\t.error\t; DS\tLB-LA\nLB:\tNOP\t\n",
           "MAIN.asm:2: error: the size of DS rests on the addresses of labels after it, which "
           "pasmo needs known where the line stands\n"},
          {"z80asm", "\tORG\t$8000\nLA:\t.error\t; DS\tLB-LA\nLB:\tNOP\t\n",
           "MAIN.asm:2: error: the size of DS rests on the addresses of labels after it, which "
           "z80asm needs known where the line stands\n"},
          {"gnu-as", "\tORG\t$8000\nLA:\t.error\t; DS\tLB-LA\nLB:\tNOP\t\n",
           "MAIN.asm:2: error: the size of DS has no one value: it rests on the addresses of "
           "labels after it, which rest on it\n"}}},
        {"ORG forward after code",
         {gap.file()},
         {{"pasmo", "\tORG\t$8000\n\tNOP\t\n\tORG\t$+4\n\tNOP\t\n", ""},
          {"z80asm", "\tORG\t$8000\n\tNOP\t\n\tDEFS\t4\t; ORG $+4\n\tNOP\t\n", ""},
          {"gnu-as", "\tORG\t$8000\n\tNOP\t\n\tORG\t$+4\n\tNOP\t\n", ""}}},
        {"ORG backwards",
         {back.file()},
         {{"pasmo", "\tORG\t$8010\n\tNOP\t\n\tORG\t$8004\n",
           "MAIN.asm:3: warning: ORG moves back from $8011 to $8004, so that later code lands on "
           "earlier\n"},
          {"gnu-as", "\tORG\t$8010\n\tNOP\t\n\t.error\t; ORG\t$8004\n",
           "MAIN.asm:3: error: ORG moves back from $8011 to $8004, so that later code lands on "
           "earlier, which GNU as refuses\n"}}},
        {"a division by an EQU of a file included later",
         {divided.file(), lib_of({mn::EQU, dec(4)}, "K")},
         {{"z80asm", "\tORG\t$8000\n\tLD\tHL,12/4\n\tINCLUDE\t\"LIB.asm\"\n", ""}}},
        {"a chain of six EQUs in reverse order",
         {chain.file()},
         {{"pasmo",
           "\tDW\t10\nSA:\tEQU\t9+1\nSB:\tEQU\t8+1\nSC:\tEQU\t7+1\nSD:\tEQU\t6+1\nSE:\tEQU\t5+"
           "1\nSF:\tEQU\t5\n",
           ""},
          {"z80asm",
           "\tDW\t10\nSA:\tEQU\t9+1\nSB:\tEQU\t8+1\nSC:\tEQU\t7+1\nSD:\tEQU\t6+1\nSE:\tEQU\t5+"
           "1\nSF:\tEQU\t5\n",
           ""},
          {"gnu-as",
           "\tDW\t10\nSA:\tEQU\t9+1\nSB:\tEQU\t8+1\nSC:\tEQU\t7+1\nSD:\tEQU\t6+1\nSE:\tEQU\t5+"
           "1\nSF:\tEQU\t5\n",
           ""}}},
        {"a DS that names its own label",
         {own_label.file()},
         {{"pasmo", "LS:\tDS\tLS-LS+2\n\tNOP\t\n", ""},
          {"z80asm", "LS:\tDS\tLS-LS+2\n\tNOP\t\n", ""},
          {"gnu-as", "LS:\tDS\tLS-LS+2\n\tNOP\t\n", ""}}},
        {"a DS whose size passes 16 bits by the run's $",
         {past_16_bits.file()},
         {{"pasmo", "\tORG\t$8001\n\tDS\t3\n\tNOP\t\n", ""},
          {"z80asm", "\tORG\t$8001\n\tDS\t3\n\tNOP\t\n", ""},
          {"gnu-as", "\tORG\t$8001\n\t.error\t; DS\t3*$-$8000\n\tNOP\t\n",
           "MAIN.asm:2: error: gnu-as takes $ only once and added to a value, not taken away, "
           "negated, multiplied, divided or in a word operator\n"}}},
        {"a cycle of EQUs across two files",
         {cycle_main.file(), cycle_lib.file()},
         {{"pasmo", "\tINCLUDE\t\"LIB.asm\"\nX:\t.error\t; EQU\tY+1\n\tDW\tX\n",
           "MAIN.asm:2: error: the value of X depends on itself\n"},
          {"z80asm", "\tINCLUDE\t\"LIB.asm\"\nX:\t.error\t; EQU\tY+1\n\tDW\tX\n",
           "MAIN.asm:2: error: the value of X depends on itself\n"},
          {"gnu-as", "\tINCLUDE\t\"LIB.asm\"\nX:\t.error\t; EQU\tY+1\n\tDW\tX\n",
           "MAIN.asm:2: error: the value of X depends on itself\n"}}},
        {"a cycle of EQUs",
         {cycle.file()},
         {{"pasmo", "CA:\t.error\t; EQU\tCB+1\nCB:\t.error\t; EQU\tCA+1\n\tDW\tCA\n",
           "MAIN.asm:1: error: the value of CA depends on itself\nMAIN.asm:2: error: the value of "
           "CB depends on itself\n"},
          {"z80asm", "CA:\t.error\t; EQU\tCB+1\nCB:\t.error\t; EQU\tCA+1\n\tDW\tCA\n",
           "MAIN.asm:1: error: the value of CA depends on itself\nMAIN.asm:2: error: the value of "
           "CB depends on itself\n"},
          {"gnu-as", "CA:\t.error\t; EQU\tCB+1\nCB:\t.error\t; EQU\tCA+1\n\tDW\tCA\n",
           "MAIN.asm:1: error: the value of CA depends on itself\nMAIN.asm:2: error: the value of "
           "CB depends on itself\n"}}},
    };
    for (const run_case &c : cases)
        check(c);
}

/*
 * JR and DJNZ reach from 128 bytes back to 127 on from the end of their two
 * bytes, wherever the target's address comes from: a label, an EQU, a number.
 * Each line stands at $8000, after 126 or 127 bytes of DS that put a label
 * at each end of the reach.
 */
TEST(Addresses, RelativeJumpsReachTheEndsOfTheirRangeAndNoFurther) {
    // The order has to match the symbol() calls below, which give these numbers their names.
    enum : unsigned { BACK, FARBK, ON, FARON, EQUON, EQUBK };
    const struct {
        bytes jump;
        const char *written;
        const char *said; /* for every target */
        bool to_a_value;  /* a number gives the address, which GNU as refuses in JR */
    } cases[] = {
        {join({mn::JR, sym(BACK)}), "\tJR\tBACK", "", false},
        {join({mn::JR, sym(EQUBK)}), "\tJR\tEQUBK", "", false},
        {join({mn::JR, op::CY, COMMA, hex(0x8081)}), "\tJR\tC,$8081", "", true},
        {join({mn::DJNZ, sym(ON)}), "\tDJNZ\tON", "", false},
        {join({mn::JR, op::NZ, COMMA, sym(FARBK)}), "\t.error\t; JR\tNZ,FARBK",
         "MAIN.asm:4: error: JR reaches from 128 bytes back to 127 on from its end; 32641 is -129 "
         "from it\n",
         false},
        {join({mn::DJNZ, sym(FARON)}), "\t.error\t; DJNZ\tFARON",
         "MAIN.asm:4: error: DJNZ reaches from 128 bytes back to 127 on from its end; 32898 is "
         "128 from it\n",
         false},
        {join({mn::JR, hex(0x8082)}), "\t.error\t; JR\t$8082",
         "MAIN.asm:4: error: JR reaches from 128 bytes back to 127 on from its end; 32898 is 128 "
         "from it\n",
         true},
        {join({mn::JR, sym(EQUON)}), "\t.error\t; JR\tEQUON",
         "MAIN.asm:4: error: JR reaches from 128 bytes back to 127 on from its end; 32898 is 128 "
         "from it\n",
         false},
    };
    const std::string refused_by_gnu_as =
        "MAIN.asm:4: error: gnu-as makes a relative jump only to a "
        "label or to $ plus a value, not to an address that a "
        "number or an EQU gives\n";
    for (const auto &c : cases) {
        source_file f;
        // FARBK stands at $7F81 and BACK at $7F82, whose 126 bytes bring the jump to $8000 and its
        // end to $8002. BACK is then 128 back and FARBK 129. The 127 bytes after the jump put ON
        // at $8081, 127 on, and FARON at $8082, 128 on. EQUBK and EQUON stand for BACK and FARON.
        f.line({mn::ORG, hex(0x8000 - 127)})
            .label(FARBK, {mn::NOP})
            .label(BACK, {mn::DS, dec(126)})
            .line({c.jump})
            .label(EQUON, {mn::EQU, sym(FARON)})
            .line({mn::DS, dec(127)})
            .label(ON, {mn::NOP})
            .label(FARON, {mn::NOP})
            .label(EQUBK, {mn::EQU, sym(BACK)})
            .end_of_lines()
            .symbol("BACK")
            .symbol("FARBK")
            .symbol("ON")
            .symbol("FARON")
            .symbol("EQUON")
            .symbol("EQUBK");
        for (const char *target : {"pasmo", "z80asm", "gnu-as"}) {
            const converted got = convert_run({f.file()}, target);
            const bool gnu_as = std::string(target) == "gnu-as";
            // GNU as's refusal comes before the range message, so $8082, which is both a number
            // and out of reach, gets the two in this order.
            const std::string said = (gnu_as && c.to_a_value ? refused_by_gnu_as : "") + c.said;
            std::string written = c.written;
            // A number within reach is a jump for the other targets but an .error line for GNU as;
            // substr(1) drops the jump's leading tab before it goes behind the semicolon. A line
            // out of reach has its .error already.
            if (gnu_as && c.to_a_value && *c.said == '\0')
                written = "\t.error\t; " + written.substr(1);
            // The newlines on both sides make this match a whole line, not a part of one; the rest
            // of the source is not compared.
            EXPECT_NE(got.source.find("\n" + written + "\n"), std::string::npos) << target << ":\n"
                                                                                 << got.source;
            EXPECT_EQ(got.said, said) << target << ": " << c.written;
            EXPECT_EQ(got.status, status_of(said.c_str())) << target << ": " << c.written;
        }
    }
}

/*
 * A run's address is not bounded by 16 bits, nor by 32: LIB's 256 DS of
 * $FFFF bytes, included 256 times, and two more leave $ at $1_0000_FFFE,
 * so that an ORG $FFFF after them moves back, from $FFFE as the messages
 * give it, where 32 bits of it would have it move on.
 */
TEST(Addresses, AnAddressPastThirtyTwoBitsStillComesBeforeAnOrg) {
    source_file lib;
    // One LIB is 256 times $FFFF, or $FFFF00 bytes; 256 of them make $FFFF0000, and the two DS in
    // MAIN add $1FFFE.
    for (int k = 0; k < 256; ++k)
        lib.line({mn::DS, hex(0xFFFF)});
    lib.end_of_lines();
    source_file main_file;
    std::string includes;
    for (int k = 0; k < 256; ++k) {
        main_file.line({mn::INCLUDE, str("LIB")});
        includes += "\tINCLUDE\t\"LIB.asm\"\n";
    }
    main_file.line({mn::DS, hex(0xFFFF)}).line({mn::DS, hex(0xFFFF)});
    main_file.line({mn::ORG, hex(0xFFFF)}).end_of_lines();
    const converted got = convert_run({main_file.file(), lib.file()}, "pasmo");
    EXPECT_EQ(got.source, includes + "\tDS\t$FFFF\n\tDS\t$FFFF\n\tORG\t$FFFF\n");
    EXPECT_EQ(got.said, "MAIN.asm:259: warning: ORG moves back from $FFFE to $FFFF, so that later "
                        "code lands on earlier\n");
    EXPECT_EQ(got.status, convert_status::named);
}

/*
 * Files of thousands of records are read a piece at a time, and an INCLUDE
 * inside a piece takes its file's records at its place: LIB's 9000 loads of
 * two bytes follow MAIN's first 5000 NOPs, so LIBEND is $59D8 and the ORG,
 * after 5000 more, moves back from $6D60.
 */
TEST(Addresses, AnIncludeInsideALongFileTakesItsRecordsAtItsPlace) {
    enum : unsigned { LIBEND };
    source_file lib;
    for (int k = 0; k < 9000; ++k)
        lib.line({mn::LD, op::A, COMMA, dec(7)});
    // $ here is the address after the loads: 5000 NOPs and 18000 bytes make 23000, or $59D8.
    lib.label(LIBEND, {mn::EQU, op::HERE}).end_of_lines().symbol("LIBEND");
    source_file main_file;
    std::string source;
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < 5000; ++k) {
            main_file.line({mn::NOP});
            source += "\tNOP\t\n";
        }
        // The place decides LIBEND: before the NOPs the INCLUDE would give 18000, or $4650, and
        // after both halves 28000, or $6D60, with no move back.
        if (half == 0) {
            main_file.line({mn::INCLUDE, str("LIB")});
            source += "\tINCLUDE\t\"LIB.asm\"\n";
        }
    }
    main_file.line({mn::ORG, sym(LIBEND)}).end_of_lines().symbol("LIBEND");
    const converted got = convert_run({main_file.file(), lib.file()}, "pasmo");
    EXPECT_EQ(got.source, source + "\tORG\tLIBEND\n");
    EXPECT_EQ(got.said, "MAIN.asm:10002: warning: ORG moves back from $6D60 to $59D8, so that "
                        "later code lands on earlier\n");
    EXPECT_EQ(got.status, convert_status::named);
}
