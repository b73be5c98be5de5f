/*
 * Checks the assembler on whole runs, from tokenised source to addresses, bytes and errors. Lines
 * of text become file images, assemble_run starts at file 0 and asks a callback for the files that
 * INCLUDE names, and listing_of turns the records of the result into strings that a test compares
 * in order. A wrong size early in a listing therefore shows in the addresses after it. The bytes
 * of a run must stay alive next to the images taken from them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/image.h"
#include "z80/program.h"
#include "z80_lines.h"

namespace {

/* The files of a run, each kept with its image. */
struct run_files {
    // The images are taken from these buffers and not from the caller's copies; the bytes at index
    // k belong to files[k].
    std::vector<fx::bytes> bytes;
    std::vector<program_file> files;
};

run_files files_of(const std::vector<std::pair<std::string, fx::bytes>> &named) {
    run_files run;
    for (const auto &f : named)
        run.bytes.push_back(f.second);
    for (std::size_t k = 0; k < named.size(); ++k) {
        source_image image{};
        EXPECT_TRUE(image_of(run.bytes[k].data(), run.bytes[k].size(), &image));
        run.files.push_back(program_file{named[k].first, image});
    }
    return run;
}

/* An INCLUDE names a file of the run by its name exactly. */
std::size_t by_name(const void *context, const std::string &name) {
    const auto &files = *static_cast<const std::vector<program_file> *>(context);
    for (std::size_t k = 0; k < files.size(); ++k)
        if (files[k].name == name)
            return k;
    // For a name that is not in the run; the INCLUDE then gets "include not found", as GONE does
    // below.
    return NO_FILE;
}

assembly assembled(const run_files &run) {
    return assemble_run(run.files, 0, include_finder{by_name, &run.files});
}

assembly assembled(const std::vector<std::string> &lines) {
    run_files run = files_of({{"MAIN", z80_lines::program().lines(lines).file()}});
    return assembled(run);
}

std::string hex_of(const std::vector<unsigned char> &bytes, std::size_t from, std::size_t count) {
    return z80_lines::hex_of(bytes.data() + from, count);
}

/* Each record as "ADDRESS: BYTES", "ADDRESS: error: KIND NAME", or "after END". */
std::vector<std::string> listing_of(const assembly &a) {
    std::vector<std::string> out;
    for (const assembled_record &r : a.records) {
        char at[16];
        std::snprintf(at, sizeof at, "%04lX:", r.address);
        std::string line = r.after_end ? "after END" : r.address_known ? at : "????:";
        // An error hides the bytes, and a record with neither shows its address alone, as ORG and
        // EQU do. r.first is a position in a.code and not an address, which ORG can move.
        if (!r.after_end && r.error != assembly_error::none)
            line += std::string(" error: ") + z80_lines::error_name(r.error) +
                    (r.symbol.empty() ? "" : " " + r.symbol);
        else if (!r.after_end && r.size > 0)
            line += " " + hex_of(a.code, r.first, r.size);
        out.push_back(line);
    }
    return out;
}

long value_of(const assembly &a, const std::string &name) {
    const assembled_symbol *s = find_symbol(a, name);
    EXPECT_NE(s, nullptr) << name;
    EXPECT_TRUE(s != nullptr && s->known) << name;
    return s != nullptr ? s->value : -1;
}

using listing = std::vector<std::string>;

TEST(Z80Program, LabelsUsedBeforeAndAfterTheirDefinition) {
    // AFTER is $8000 plus 3 + 1 + 3 bytes, or 8007. The JR there counts from 8009, so BEFORE at
    // 8003 is -6, or FA.
    assembly a = assembled({"ORG $8000", "LD HL,AFTER", "BEFORE: NOP", "JP BEFORE",
                            "AFTER: JR BEFORE", "DW AFTER,BEFORE"});
    EXPECT_EQ(listing_of(a), (listing{"0000:", "8000: 21 07 80", "8003: 00", "8004: C3 03 80",
                                      "8007: 18 FA", "8009: 07 80 03 80"}));
}

TEST(Z80Program, EquOfALabelOrOfHereInEitherOrder) {
    // $ in an EQU is the address of the EQU's own line, not of the line that uses the name: ZZ
    // stands at 800A and is 800B, though LD BC,ZZ stands at 8007.
    assembly a = assembled({"ORG $8000", "LD HL,X", "X: EQU LBL", "LBL: NOP", "Y: EQU $", "LD DE,Y",
                            "LD BC,ZZ", "ZZ: EQU $+1", "LEN: EQU LAST-FIRST", "FIRST: DB LEN",
                            "LAST: DW LEN"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000:", "8000: 21 03 80", "8003:", "8003: 00", "8004:", "8004: 11 04 80",
                       "8007: 01 0B 80", "800A:", "800A:", "800A: 01", "800B: 01 00"}));
    EXPECT_EQ(value_of(a, "ZZ"), 0x800B);
}

TEST(Z80Program, AChainOfEqusInReverseOrder) {
    assembly a = assembled({"DW SA", "SA: EQU SB+1", "SB: EQU SC+1", "SC: EQU SD+1", "SD: EQU SE+1",
                            "SE: EQU SF+1", "SF: EQU 5"});
    EXPECT_EQ(hex_of(a.code, 0, a.code.size()), "0A 00");
    EXPECT_EQ(value_of(a, "SA"), 10);
    // Read from top to bottom, a pass can settle just one more of the six names, since five of
    // them lean on the next one down: SF is 5, and SA comes last with 10.
    EXPECT_GE(a.passes, 6u);
}

TEST(Z80Program, OrgSeveralTimes) {
    // An ORG is listed at the address it leaves, but a label on it gets the address it sets: A3 is
    // listed at 9001 and is $9001+16, or 9011.
    assembly a =
        assembled({"ORG $8000", "A1: DB 1", "ORG $9000", "A2: DB 2", "A3: ORG $+16", "DW A1,A2,A3",
                   "ORG A1+2", "NOP", "BB: ORG LATER", "LATER: EQU $A000", "DW BB"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000:", "8000: 01", "8001:", "9000: 02", "9001:", "9011: 00 80 00 90 11 90",
                       "9017:", "8002: 00", "8003:", "A000:", "A000: 00 A0"}));
}

TEST(Z80Program, DsOfAnEquOfLaterLabels) {
    assembly a =
        assembled({"SZ: EQU L2-L1", "ORG $8000", "L1: DB 1,2,3", "L2: DEFS SZ", "L3: DW L3"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000:", "0000:", "8000: 01 02 03", "8003: 00 00 00", "8006: 06 80"}));
}

/* The labels after the DS move with its size, and their difference does not. */
TEST(Z80Program, DsOfLaterLabelsThatFollowIt) {
    // The size comes from two addresses that are still open: SZ is 2, the length of the DB, and
    // with it L1 settles at 8002 and L2 at 8004.
    assembly a = assembled({"ORG $8000", "DS SZ", "L1: DB 1,2", "L2: DW L2", "SZ: EQU L2-L1"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000:", "8000: 00 00", "8002: 01 02", "8004: 04 80", "8006:"}));
    EXPECT_EQ(find_symbol(a, "SZ")->value, 2);
}

TEST(Z80Program, RelativeJumpsAtBothEndsOfTheirReach) {
    // The distance counts from the byte after the two-byte jump. Forward, DS 127 puts FWD at 129,
    // and 129 - 2 is 127, or 7F. Backward, DS 126 puts the jump at 126, and 0 - 128 is -128, or
    // 80. One byte more in the gap is out of range.
    const std::vector<std::pair<std::vector<std::string>, const char *>> cases = {
        {{"JR FWD", "DS 127", "FWD: NOP"}, "0000: 18 7F"},
        {{"JR FWD", "DS 128", "FWD: NOP"}, "0000: error: jump range"},
        {{"DJNZ FWD", "DS 127", "FWD: NOP"}, "0000: 10 7F"},
        {{"DJNZ FWD", "DS 128", "FWD: NOP"}, "0000: error: jump range"},
        {{"BACK: DS 126", "JR NZ,BACK"}, "007E: 20 80"},
        {{"BACK: DS 127", "JR NZ,BACK"}, "007F: error: jump range"},
        {{"BACK: DS 126", "DJNZ BACK"}, "007E: 10 80"},
        {{"BACK: DS 127", "DJNZ BACK"}, "007F: error: jump range"},
        {{"JR TO", "TO: EQU FWD", "DS 127", "FWD: NOP"}, "0000: 18 7F"},
    };
    for (const auto &c : cases) {
        listing l = listing_of(assembled(c.first));
        bool found = false;
        for (const std::string &line : l)
            found = found || line == c.second;
        EXPECT_TRUE(found) << c.first[0] << " / " << c.first[1] << ": no line " << c.second;
    }
}

TEST(Z80Program, ACycleIsNamed) {
    // Neither value can settle, as each is one more than the other. DW CA still fills its two
    // bytes, so NOP stands at 0002.
    assembly a = assembled({"CA: EQU CB+1", "CB: EQU CA+1", "DW CA", "NOP"});
    EXPECT_EQ(listing_of(a), (listing{"0000: error: cycle CA", "0000: error: cycle CB",
                                      "0000: error: cycle CA", "0002: 00"}));
    EXPECT_FALSE(find_symbol(a, "CA")->known);
}

TEST(Z80Program, ADsThatDependsOnItselfIsACycle) {
    // LL equals the size of the DS, so that size would have to be one more than itself.
    assembly grows = assembled({"DS LL-$+1", "LL: NOP"});
    EXPECT_EQ(listing_of(grows)[0], "0000: error: cycle LL");
    EXPECT_FALSE(find_symbol(grows, "LL")->known);
    // Here any size would fit, and it still counts as a cycle. The DS is left without a size, so
    // the address of NOP is unknown.
    assembly unknown = assembled({"DS LL-$", "LL: NOP"});
    EXPECT_EQ(listing_of(unknown),
              (listing{"0000: error: cycle LL", "????: error: unknown address"}));
}

TEST(Z80Program, AnUndefinedSymbolIsNamedWhereverItIsUsed) {
    // The error names the missing symbol even through an EQU: DW X reports NOPE. DW and LD keep
    // their two bytes, but a DS without a size leaves the next line with no address.
    assembly a = assembled({"X: EQU NOPE+1", "DW X", "LD A,NOPE", "DS NOPE", "NOP"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000: error: undefined symbol NOPE", "0000: error: undefined symbol NOPE",
                       "0002: error: undefined symbol NOPE", "0004: error: undefined symbol NOPE",
                       "????: error: unknown address"}));
    EXPECT_FALSE(find_symbol(a, "NOPE")->defined);
}

TEST(Z80Program, AJumpsTargetInParenthesesIsItsValue) {
    EXPECT_EQ(
        listing_of(assembled({"JR ($)", "DJNZ ((FWD))", "JR Z,(($))", "FWD: NOP", "JR (HL)"})),
        (listing{"0000: 18 FE", "0002: 10 02", "0004: 28 FE", "0006: 00",
                 "0007: error: no such instruction"}));
}

TEST(Z80Program, WhatTheTokensAloneShow) {
    // The addresses show what a line with an error occupies: the second LL still takes one byte
    // and LD A,5/0 two, but JP (IX+1) takes none, so RST stands at 0008 as well.
    assembly a = assembled({"EQU 5", "LL: NOP", "LL: NOP", "LD A,\"AB\"", "LD A,5/0", "LD A,(HL",
                            "JP (IX+1)", "RST $38+8", "IM 3", "LD A,(IX+128)", "LD A,256"});
    EXPECT_EQ(
        listing_of(a),
        (listing{"0000: error: EQU without a label", "0000: 00", "0001: error: defined twice LL",
                 "0002: error: string as value", "0004: error: division by zero",
                 "0006: error: not an expression", "0008: error: no such instruction",
                 "0008: error: restart", "0009: error: mode", "000B: error: displacement range",
                 "000E: error: byte range"}));
}

/*
 * Records of one shape, whatever their numbers in whichever base, symbols,
 * labels and strings' characters, but strings of other lengths.
 */
TEST(Z80Program, RecordsThatShareAShape) {
    // What is learnt from one record holds for the next only if it depends on the shape alone: DB
    // "AB",300 has the shape of the first line, but its value does not fit a byte.
    assembly a =
        assembled({"DB \"AB\",1", "DB \"ABC\",2", "DB \"AB\",300", "L1: LD A,(IX+1)", "LD A,(IX+2)",
                   "LD A,(IX+L1)", "LD A,(L1)", "LD A,(1)", "LD HL,L1", "L2: LD HL,1", "JP (HL)",
                   "JP (HL)", "DB \"XY\",$1", "LD A,(IX+%11)", "DB \"XYZ\",%10"});
    EXPECT_EQ(listing_of(a),
              (listing{"0000: 41 42 01", "0003: 41 42 43 02", "0007: error: byte range",
                       "000A: DD 7E 01", "000D: DD 7E 02", "0010: DD 7E 0A", "0013: 3A 0A 00",
                       "0016: 3A 01 00", "0019: 21 0A 00", "001C: 21 01 00", "001F: E9", "0020: E9",
                       "0021: 58 59 01", "0024: DD 7E 03", "0027: 58 59 5A 02"}));
}

/* A character constant is its code, and its products are checked as any other value. */
TEST(Z80Program, CharacterConstantsInArithmetic) {
    // "^" is 94 and "." is 46: the product 4324 does not fit a byte, while the difference 48 gives
    // 30. $32*"%" is 50 * 37 = 1850, far out of reach as a negative displacement.
    assembly a =
        assembled({"LD A,\"A\"", "OR \"^\"*\".\"", "CP \"^\"-\".\"", "DEC (IY-($32*\"%\"))",
                   "IN A,($20*%00010000)", "ADC A,1-($64*\">\")-\".\"-7"});
    EXPECT_EQ(listing_of(a), (listing{"0000: 3E 41", "0002: error: byte range", "0004: FE 30",
                                      "0006: error: displacement range", "0009: error: byte range",
                                      "000B: error: byte range"}));
}

TEST(Z80Program, EndEndsTheRun) {
    // END in an included file also ends the file that includes it, so the NOP of MAIN comes after
    // it too.
    run_files run =
        files_of({{"MAIN", z80_lines::program().lines({"INCLUDE \"LIB\"", "NOP"}).file()},
                  {"LIB", z80_lines::program().lines({"DB 1", "END", "DB 2"}).file()}});
    EXPECT_EQ(listing_of(assembled(run)),
              (listing{"0000:", "0000: 01", "0001:", "after END", "after END"}));
}

TEST(Z80Program, IncludeAcrossTwoFiles) {
    /* The EQU in the included file is of a label of the main file, defined after the INCLUDE. */
    run_files run = files_of(
        {{"MAIN", z80_lines::program()
                      .lines({"ORG $8000", "START: CALL SUB", "LD HL,K", "INCLUDE \"LIB\"",
                              "MSG: DB \"Hi\",0", "END"})
                      .file()},
         {"LIB", z80_lines::program().lines({"K: EQU MSG", "SUB: LD A,(HL)", "RET"}).file()}});
    assembly a = assembled(run);
    EXPECT_EQ(listing_of(a), (listing{"0000:", "8000: CD 06 80", "8003: 21 08 80", "8006:", "8006:",
                                      "8006: 7E", "8007: C9", "8008: 48 69 00", "800B:"}));
    EXPECT_EQ(a.records[4].file, 1u);
    EXPECT_EQ(a.records[4].line, 1u);
    EXPECT_EQ(a.records[7].line, 5u);
}

/* ORG $+16, then an included EQU of EQUs of label differences that come later. */
TEST(Z80Program, AnIncludedEquOfLaterLabelDifferences) {
    run_files run = files_of(
        {{"MAIN", z80_lines::program()
                      .lines({"ORG $+16", "INCLUDE \"LIB\"", "DW LEN", "V: DB 1,2,3", "W: NOP"})
                      .file()},
         {"LIB", z80_lines::program().lines({"LEN: EQU VW+1", "VW: EQU W-V"}).file()}});
    assembly a = assembled(run);
    EXPECT_EQ(listing_of(a), (listing{"0000:", "0010:", "0010:", "0010:", "0010: 04 00",
                                      "0012: 01 02 03", "0015: 00"}));
}

TEST(Z80Program, AnIncludeOfNoFileOrOfItself) {
    // An INCLUDE that fails takes no bytes and the run goes on with the next line: DB 1 stands at
    // 0000 and NOP at 0001.
    run_files run = files_of(
        {{"MAIN",
          z80_lines::program().lines({"INCLUDE \"GONE\"", "INCLUDE \"LIB\"", "NOP"}).file()},
         {"LIB", z80_lines::program().lines({"INCLUDE \"MAIN\"", "DB 1"}).file()}});
    EXPECT_EQ(listing_of(assembled(run)),
              (listing{"0000: error: include not found GONE",
                       "0000:", "0000: error: include cycle MAIN", "0000: 01", "0001: 00"}));
}

std::vector<unsigned char> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

/* The examples, as their README gives them: hello's 319 bytes and the disk's 53. */
TEST(Z80Program, TheExamplesCodeHasItsSize) {
    const std::string dir = QM2TXT_SOURCE_DIR "/examples/";
    std::vector<std::vector<unsigned char>> bytes = {file_bytes(dir + "hello.qm")};
    run_files hello;
    hello.bytes = bytes;
    source_image image{};
    // ASSERT ends the test here, because without an image there is nothing to assemble.
    ASSERT_TRUE(image_of(hello.bytes[0].data(), hello.bytes[0].size(), &image));
    hello.files.push_back(program_file{"hello.qm", image});
    assembly a = assembled(hello);
    EXPECT_EQ(a.code.size(), 319u);
    for (const assembled_record &r : a.records)
        EXPECT_EQ(r.error, assembly_error::none) << "hello.qm:" << r.line;
    EXPECT_EQ(value_of(a, "SIZE"), 15);
}

} // namespace
