/*
 * Records and small files built from tokens are converted for pasmo, z80asm and GNU as, and both
 * the written source and the findings are compared with exact text. The first tests use one-record
 * tables, sorted by outcome: written without doubt, written with a warning, or refused behind
 * .error. The middle ones convert whole files, since repeated labels, INCLUDEs, EQU values and
 * addresses depend on other lines. The last ones hold the targets' operator tables and reserved
 * words to account, and fix the wording of the messages.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert_cases.h"
#include "fixture.h"

using namespace fx;
using namespace convert_cases;

namespace {

// An unmarked line here must come without a finding, so these rewrites have to keep the value
// exactly. K counts as 5 throughout and SIZE has no known value; a case that uses SIZE therefore
// shows a rewrite that holds for whatever value it has.
TEST(Convert, WhatIsRewrittenForCertain) {
    // For z80asm, MOD by a power of two becomes a mask of one less: 256 gives &255, and $10 gives
    // &$0F. The mask needs parentheses inside a sum, because z80asm adds first: K&15+1 would be
    // 5&16 = 0, where (K&15)+1 is 6. IX-K+1 folds to IX-4 as -5+1 = -4, and the binary $FFFC is
    // 65532-65536 = -4. The string's length of 8 is given explicitly, or it would end at its NUL.
    // The renamed a_b is QM and the hex of its bytes, 61 5F 62.
    check({
        {"glued MOD 256",
         join({mn::DB, sym(SIZE), op::MOD, dec(256)}),
         {{"pasmo", "\tDB\tSIZE MOD 256"},
          {"z80asm", "\tDB\tSIZE&255"},
          {"gnu-as", "\tDB\tSIZE % 256"}}},
        {"MOD by $10 keeps its base",
         join({mn::LD, op::A, COMMA, sym(K), op::MOD, hex(16)}),
         {{"pasmo", "\tLD\tA,K MOD $10"},
          {"z80asm", "\tLD\tA,K&$0F"},
          {"gnu-as", "\tLD\tA,K % $10"}}},
        {"word operators",
         join({mn::DB, dec(5), op::AND, dec(3), COMMA, dec(5), op::XOR, dec(3), COMMA, dec(5),
               op::OR, dec(3)}),
         {{"pasmo", "\tDB\t5 AND 3,5 XOR 3,5 OR 3"}, {EVERY, "\tDB\t5&3,5^3,5|3"}}},
        {"caret",
         join({mn::LD, op::A, COMMA, dec(5), CARET, dec(3)}),
         {{"pasmo", "\tLD\tA,5 XOR 3"}, {EVERY, "\tLD\tA,5^3"}}},
        {"DM",
         join({mn::DM, str("text")}),
         {{"z80asm", "\tDM\t\"text\""}, {EVERY, "\tDEFM\t\"text\""}}},
        {"GLOBAL",
         join({mn::GLOBAL, sym(K)}),
         {{"gnu-as", "\tGLOBAL\tK"}, {EVERY, "\t; GLOBAL K"}}},
        {"EX AF,AF with the apostrophe's byte",
         join({mn::EX, op::AF, COMMA, op::AF, {0x27}}),
         {{EVERY, "\tEX\tAF,AF'"}}},
        {"EX AF,AF without it", join({mn::EX, op::AF, COMMA, op::AF}), {{EVERY, "\tEX\tAF,AF'"}}},
        {"a string with a backslash, LF, CR, NUL and 0x1A",
         join({mn::DB, str(std::string("A\\nB\n\r\0\x1A", 8))}),
         {{EVERY, "\tDB\t\"A\",92,\"nB\",10,13,0,26"}}},
        {"one character in an instruction is its code",
         join({mn::LD, op::A, COMMA, str("A")}),
         {{EVERY, "\tLD\tA,65"}}},
        {"control bytes in a comment",
         join({mn::DB, dec(1), comment("a\n\tHALT\x1b")}),
         {{EVERY, "\tDB\t1\t; a\\x0A\tHALT\\x1B"}}},
        {"a comment of many words, eight bytes at a time, with tabs and bytes from 0x7F on",
         join({mn::DB, dec(1),
               comment("words\tand tabs\t\t, \x7f\x80 and \x89 and \xff then words")}),
         {{EVERY, "\tDB\t1\t; words\tand tabs\t\t, \\x7F\\x80 and \\x89 and \\xFF then words"}}},
        {"a leading parenthesis that is no memory operand",
         join({mn::LD, op::A, COMMA, LPAREN, dec(1), PLUS, dec(2), RPAREN, TIMES, dec(3)}),
         {{"pasmo", "\tLD\tA,+(1+2)*3"}, {EVERY, "\tLD\tA,(1+2)*3"}}},
        {"a memory operand stays",
         join({mn::LD, op::A, COMMA, LPAREN, dec(1), PLUS, dec(2), RPAREN}),
         {{EVERY, "\tLD\tA,(1+2)"}}},
        {"a leading minus",
         join({mn::DW, MINUS, sym(K), PLUS, dec(5)}),
         {{"pasmo", "\tDW\t0-K+5"}, {EVERY, "\tDW\t-K+5"}}},
        {"an index of several terms whose value is known",
         join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, sym(K), PLUS, dec(1), RPAREN}),
         {{EVERY, "\tLD\tA,(IX-4)"}}},
        {"an index of numbers",
         join({mn::LD, op::A, COMMA, LPAREN, op::IY, MINUS, dec(2), MINUS, dec(1), RPAREN}),
         {{EVERY, "\tLD\tA,(IY-3)"}}},
        {"an index in 16 bits",
         join({mn::LD, op::A, COMMA, LPAREN, op::IY, PLUS, bin(0xFFFC), RPAREN}),
         {{EVERY, "\tLD\tA,(IY-4)"}}},
        {"a bare index takes a displacement of 0",
         join({mn::SET, dec(0), COMMA, LPAREN, op::IY, RPAREN}),
         {{EVERY, "\tSET\t0,(IY+0)"}}},
        {"the mode of IM as its value", join({mn::IM, dec(0), PLUS, hex(1)}), {{EVERY, "\tIM\t1"}}},
        {"JP (IX) is no index", join({mn::JP, LPAREN, op::IX, RPAREN}), {{EVERY, "\tJP\t(IX)"}}},
        {"a minus before a negation",
         join({mn::DW, sym(K), MINUS, MINUS, dec(1)}),
         {{EVERY, "\tDW\tK+1"}}},
        {"operators of one binding, left to right",
         join({mn::DW, sym(K), PLUS, dec(2), MINUS, dec(1)}),
         {{EVERY, "\tDW\tK+2-1"}}},
        {"numbers whose readings agree",
         join({mn::DW, dec(2), TIMES, dec(3), PLUS, dec(1)}),
         {{EVERY, "\tDW\t2*3+1"}}},
        {"a mask inside a sum",
         join({mn::DW, sym(K), op::MOD, dec(16), PLUS, dec(1)}),
         {{"pasmo", "\tDW\tK MOD 16+1"},
          {"z80asm", "\tDW\t(K&15)+1"},
          {"gnu-as", "\tDW\tK % 16+1"}}},
        {"a lower-case name and one with an underscore",
         join({mn::DW, sym(LOWER)}),
         {{"z80asm", "!\tDW\tQM615F62"}, {EVERY, "\tDW\ta_b"}}},
    });
}

// These lines are still written as instructions, but each marked one must come with a finding, as
// its meaning or its spelling may differ from what the record holds. An unmarked entry for one
// target shows that the doubt belongs to the others alone.
TEST(Convert, WhatIsNamed) {
    // In 2 AND 3+1, reading from left to right gives (2 AND 3)+1 = 3. pasmo and z80asm add first
    // and get 2 AND 4 = 0, so they are named, while GNU as binds & tighter and agrees. K+SIZE*2 is
    // named for all three because each multiplies first. For pasmo, IX-SIZE+1 is regrouped as
    // IX-(SIZE-1), which has the same value. The stray byte $41 is left out of the line, and the
    // unclosed string gets its closing quote.
    check({
        {"precedence with names",
         join({mn::DW, sym(K), PLUS, sym(SIZE), TIMES, dec(2)}),
         {{EVERY, "!\tDW\tK+SIZE*2"}}},
        {"precedence of AND",
         join({mn::DW, dec(2), op::AND, dec(3), PLUS, dec(1)}),
         {{"pasmo", "!\tDW\t2 AND 3+1"}, {"z80asm", "!\tDW\t2&3+1"}, {"gnu-as", "\tDW\t2&3+1"}}},
        {"the shift",
         join({mn::UNDEFINED, op::B}),
         {{"z80asm", "!\tSLI\tB"}, {EVERY, "!\tSLL\tB"}}},
        {"a reserved name",
         join({mn::DW, sym(HIGH)}),
         {{"pasmo", "!\tDW\tHIGH000"}, {EVERY, "\tDW\tHIGH"}}},
        {"a name that cannot be spelt", join({mn::DW, sym(WEIRD)}), {{EVERY, "!\tDW\tQM3141Q"}}},
        {"a symbol without a name", join({mn::DW, sym(EMPTY)}), {{EVERY, "!\tDW\tQS00003"}}},
        {"a byte that means nothing",
         join({mn::LD, op::A, COMMA, {0x41}, op::B}),
         {{EVERY, "!\tLD\tA,B"}}},
        {"an unclosed string", join({mn::DB, unclosed_str("AB")}), {{EVERY, "!\tDB\t\"AB\""}}},
        {"no expression", join({mn::DW, dec(1), dec(2)}), {{EVERY, "!\tDW\t12"}}},
        {"an index of several terms whose value is not known",
         join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, sym(SIZE), PLUS, dec(1), RPAREN}),
         {{"pasmo", "!\tLD\tA,(IX-(SIZE-1))"}, {EVERY, "!\tLD\tA,(IX-SIZE+1)"}}},
        {"$ in a later item of DW",
         join({mn::DW, dec(0), COMMA, op::HERE}),
         {{"gnu-as", "!\tDW\t0,$"}, {EVERY, "\tDW\t0,$"}}},
        {"an INCLUDE of a file that no run converts",
         join({mn::INCLUDE, str("lib.qm")}),
         {{EVERY, "!\tINCLUDE\t\"lib.qm\""}}},
        {"a division by 0", join({mn::DW, dec(5), DIVIDE, dec(0)}), {{EVERY, "!\tDW\t5/0"}}},
        {"a negative divisor",
         join({mn::DW, dec(100), DIVIDE, MINUS, dec(1)}),
         {{"pasmo", "!\tDW\t100/(0-1)"}, {EVERY, "!\tDW\t100/-1"}}},
    });
}

// A refused line keeps its text as a comment behind .error, so that assembly halts there rather
// than going on with wrong code. The comment keeps the operand readable for whoever mends the
// source by hand.
TEST(Convert, WhatCannotBeWrittenStopsTheAssembler) {
    // The index with OR turns on binding. GNU as takes OR first, so IX-0 OR 1 is IX-1 and is
    // written with a warning; the other two subtract first and are left with no register plus
    // displacement. IX-2-127 is -129, one below the range. A NUL can be split out of a string into
    // a number in DB, but an LD operand has no list to split it into. In OUT (C),1-1 the value is
    // 0 for certain, so 0 is written and the expression moves to a comment.
    check({
        {"MOD by 7",
         join({mn::LD, op::A, COMMA, sym(K), op::MOD, dec(7)}),
         {{"pasmo", "\tLD\tA,K MOD 7"},
          {"z80asm", "!\t.error\t; LD\tA,K MOD 7"},
          {"gnu-as", "\tLD\tA,K % 7"}}},
        {"a NUL outside a data directive",
         join({mn::LD, op::HL, COMMA, str(std::string("A\0", 2))}),
         {{EVERY, "!\t.error\t; LD\tHL,\"A\\x00\""}}},
        {"a keyword value without a text", join({{0xD1}, op::A}), {{EVERY, "!\t.error\t; ???\tA"}}},
        {"a displacement past 127",
         join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, dec(2), MINUS, dec(127), RPAREN}),
         {{"pasmo", "!\t.error\t; LD\tA,(IX-(2+127))"}, {EVERY, "!\t.error\t; LD\tA,(IX-2-127)"}}},
        {"a displacement of 128",
         join({mn::LD, op::A, COMMA, LPAREN, op::IY, PLUS, dec(128), RPAREN}),
         {{EVERY, "!\t.error\t; LD\tA,(IY+128)"}}},
        {"an index that is no register plus a displacement",
         join({mn::LD, op::A, COMMA, LPAREN, op::IX, MINUS, dec(0), op::OR, dec(1), RPAREN}),
         {{"pasmo", "!\t.error\t; LD\tA,(IX-0 OR 1)"},
          {"z80asm", "!\t.error\t; LD\tA,(IX-0|1)"},
          {"gnu-as", "!\tLD\tA,(IX-1)"}}},
        {"a string of two characters as a value",
         join({mn::LD, op::HL, COMMA, str("ab")}),
         {{EVERY, "!\t.error\t; LD\tHL,\"ab\""}}},
        {"$ taken away",
         join({mn::DW, dec(5), MINUS, op::HERE}),
         {{"gnu-as", "!\t.error\t; DW\t5-$"}, {EVERY, "\tDW\t5-$"}}},
        {"$ added twice",
         join({mn::DW, op::HERE, PLUS, op::HERE}),
         {{"gnu-as", "!\t.error\t; DW\t$+$"}, {EVERY, "\tDW\t$+$"}}},
        {"a relative jump to an address that an EQU gives",
         join({mn::JR, sym(K)}),
         {{"gnu-as", "!\t.error\t; JR\tK"}, {EVERY, "\tJR\tK"}}},
        {"a number before the mnemonic", join({dec(5), mn::NOP}), {{EVERY, "!\t.error\t; 5NOP\t"}}},
        {"the undocumented IN (C)",
         join({mn::IN, LPAREN, op::C, RPAREN}),
         {{"pasmo", "!\t.error\t; IN\t(C)"}, {"z80asm", "\tIN\tF,(C)"}, {"gnu-as", "\tIN\t(C)"}}},
        {"the undocumented OUT (C),0",
         join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, dec(0)}),
         {{"pasmo", "!\t.error\t; OUT\t(C),0"}, {EVERY, "\tOUT\t(C),0"}}},
        {"OUT (C) of a value that is 0, which z80asm takes written 0 alone",
         join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, dec(1), MINUS, dec(1)}),
         {{"pasmo", "!\t.error\t; OUT\t(C),1-1"}, {EVERY, "\tOUT\t(C),0\t; (C),1-1"}}},
        {"OUT (C) of a value other than 0, which is no instruction",
         join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, dec(5)}),
         {{EVERY, "!\t.error\t; OUT\t(C),5"}}},
        {"IN and OUT of a register by C",
         join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, op::A}),
         {{EVERY, "\tOUT\t(C),A"}}},
        {"DS of three operands",
         join({mn::DS, dec(2), COMMA, dec(3), COMMA, dec(4)}),
         {{EVERY, "!\t.error\t; DS\t2,3,4"}}},
    });
}

/*
 * What only the whole file and its run show: the INCLUDEs of the run's other
 * files, a label defined twice, a symbol without an entry, and a name that
 * the file's end cuts short.
 */
TEST(Convert, WhatTheWholeFileAndItsRunShow) {
    // BUF and SCREEN are the indexes 0 and 1 of the two symbols entered below. MISSING lies past
    // them, so the table has no entry for it and its name has to be made from its number.
    enum : unsigned { BUF, SCREEN, MISSING = 7 };
    source_file f;
    f.line({mn::INCLUDE, str("B:lib.qm")})
        .line({mn::INCLUDE, str("SPRITES")})
        .line({mn::INCLUDE, str("OTHER.QM")})
        .label(BUF, {mn::DB, dec(1)})
        .label(BUF, {mn::DB, dec(2)})
        .line({mn::LD, op::HL, COMMA, sym(MISSING)})
        .line({mn::LD, op::HL, COMMA, sym(SCREEN)})
        .end_of_lines()
        .symbol("BUF")
        .symbol("SCREEN");
    bytes file = f.file();
    // SCREEN was entered last, so its name field of 8 bytes ends the file. Removing 8-3 = 5 bytes
    // leaves SCR.
    file.erase(file.end() - (8 - 3), file.end());
    // The run's files are matched by their names without the directory: disk/LIB.QM answers for
    // B:lib.qm, and the INCLUDE is written as LIB.asm.
    const include_names includes = includes_of(plan_batch("out", {"disk/LIB.QM", "SPRITES.QM"}));
    std::string source;
    // written_by hands its callback a stream and returns what was written to it. The two calls are
    // nested so that one conversion fills both streams, the inner one for the source and the outer
    // one for the messages.
    std::string said = written_by([&](std::FILE *err) {
        source = written_by([&](std::FILE *out) {
            diagnostics d{"out/MAIN.asm", write_diagnostics, err};
            EXPECT_EQ(
                convert_file(file.data(), file.size(), *find_target("pasmo"), out, d, &includes),
                convert_status::named);
            EXPECT_EQ(d.lines_named, 4u);
        });
    });
    // For the repeated label, .error goes before the label itself and the label falls inside the
    // comment, so BUF is not defined twice in the output.
    EXPECT_EQ(source, "\tINCLUDE\t\"LIB.asm\"\n"
                      "\tINCLUDE\t\"SPRITES.asm\"\n"
                      "\tINCLUDE\t\"OTHER.QM\"\n"
                      "BUF:\tDB\t1\n"
                      ".error\t; BUF:\tDB\t2\n"
                      "\tLD\tHL,QS00007\n"
                      "\tLD\tHL,SCR\n");
    EXPECT_EQ(said,
              "out/MAIN.asm:3: warning: INCLUDE names \"OTHER.QM\", a file that this run does not "
              "convert: written as it stands; convert the files together with -d DIR\n"
              "out/MAIN.asm:5: error: the label BUF is defined again: line 4 defined it first\n"
              "out/MAIN.asm:6: warning: symbol 7 has no entry in the file's symbol table: written "
              "as QS00007\n"
              "out/MAIN.asm:7: warning: the name of symbol 1 is cut short by the end of the file: "
              "SCR is as far as it goes\n");
}

/*
 * GNU as takes a label only in a sum, keeps GLOBAL's symbol as it is named,
 * and no target can take an INCLUDE of a name with a line feed, nor a record
 * that the end of the file cuts short.
 */
TEST(Convert, LabelsGlobalAndWhatNoLineCanHold) {
    // The values follow the order of the symbol calls, not that of the lines. TWICE and AGAIN are
    // two indexes, 3 and 4, with one name between them, so a check by index alone would miss the
    // repeated definition.
    enum : unsigned { START, STOP, LATER, TWICE, AGAIN };
    source_file f;
    /* AGAIN's name is TWICE's, which the EQU gives first, so to the assembler it is no label. */
    f.label(TWICE, {mn::EQU, dec(3)})
        .label(AGAIN, {mn::NOP})
        .line({mn::DW, sym(AGAIN), TIMES, dec(2)})
        .label(START, {mn::NOP})
        .line({mn::GLOBAL, sym(LATER)})
        .line({mn::JR, op::CY, COMMA, sym(STOP), TIMES, dec(1)})
        .line({mn::DW, sym(START), op::MOD, dec(2)})
        .line({mn::DW, MINUS, sym(START)})
        .line({mn::DW, dec(5), MINUS, sym(START)})
        .line({mn::LD, op::BC, COMMA, LPAREN, sym(STOP), MINUS, sym(START), RPAREN, DIVIDE, dec(2)})
        .line({mn::DW, sym(STOP), MINUS, sym(START), PLUS, sym(START)})
        .line({mn::INCLUDE, str("\x1b]2;x\x07\nY")})
        .label(STOP, {mn::NOP})
        .label(LATER, {mn::EQU, dec(256)})
        .end_of_lines()
        .symbol("START")
        .symbol("STOP")
        .symbol("LATER")
        .symbol("TWICE")
        .symbol("TWICE");
    bytes file = f.file();
    std::string source;
    std::string said = written_by([&](std::FILE *err) {
        source = written_by([&](std::FILE *out) {
            diagnostics d{"f.asm", write_diagnostics, err};
            EXPECT_EQ(convert_file(file.data(), file.size(), *find_target("gnu-as"), out, d),
                      convert_status::named);
        });
    });
    // STOP*1 is refused although its value is that of STOP: the rule looks at how a label is used,
    // not at the result. STOP-START is a plain distance, so it may be divided. TWICE*2 passes
    // because TWICE is the number 3 from its EQU, even where it is reached through AGAIN.
    EXPECT_EQ(source, "TWICE:\tEQU\t3\n"
                      ".error\t; TWICE:\tNOP\t\n"
                      "\tDW\tTWICE*2\n"
                      "START:\tNOP\t\n"
                      "\tGLOBAL\tLATER\n"
                      "\t.error\t; JR\tC,STOP*1\n"
                      "\t.error\t; DW\tSTART % 2\n"
                      "\t.error\t; DW\t-START\n"
                      "\t.error\t; DW\t5-START\n"
                      "\tLD\tBC,(STOP-START)/2\n"
                      "\tDW\tSTOP-START+START\n"
                      "\t.error\t; INCLUDE\t\"\\x1B]2;x\\x07\\x0AY\"\n"
                      "STOP:\tNOP\t\n"
                      "LATER:\tEQU\t256\n");
    const std::string label_rule = ": error: gnu-as takes a label only added, or taken away where "
                                   "another is added: not negated, multiplied, divided or in a "
                                   "word operator\n";
    EXPECT_EQ(said,
              "f.asm:2: error: the label TWICE is defined again: line 1 defined it first\n"
              "f.asm:6" +
                  label_rule + "f.asm:7" + label_rule + "f.asm:8" + label_rule + "f.asm:9" +
                  label_rule +
                  "f.asm:10: warning: a division or MOD with a value that may be negative "
                  "or past 16 bits: pasmo divides in 16 bits without a sign, z80asm and GNU "
                  "as with one\n"
                  "f.asm:12: error: INCLUDE names \"\\x1B]2;x\\x07\\x0AY\", which holds 0x1B: "
                  "no line of source can hold it as it stands\n");
    /* LD A,5 whose number's two bytes the end of the file leaves out. */
    file = source_file().line({mn::LD, op::A, COMMA, dec(5)}).file();
    // Nothing was added after the record, so the bytes removed are its own: 4 of its 6 remain.
    file.resize(file.size() - 2);
    said = written_by([&](std::FILE *err) {
        source = written_by([&](std::FILE *out) {
            diagnostics d{"f.asm", write_diagnostics, err};
            convert_file(file.data(), file.size(), *find_target("pasmo"), out, d);
        });
    });
    // The missing bytes of the number read as 0. The line must be refused, or LD A,0 would pass
    // for what the file said.
    EXPECT_EQ(source, "\t.error\t; LD\tA,0\n");
    EXPECT_EQ(said, "f.asm:1: error: the line is cut short by the end of the file: its record "
                    "holds 6 bytes, of which 4 are in the file\n");
}

/* What the EQU lines of a file give their symbols decides what their uses mean and hold. */
/*
 * An EQU of a label defined later is read as 0 by pasmo at a use before it
 * and by z80asm everywhere: it is written as its value, the expression kept
 * in the comment; GNU as reads it right, and it stays.  LBL-$8000, which the
 * run's assembly knows, is certain to fit in a byte.
 */
TEST(Convert, AnEquOfALaterLabelIsWrittenAsItsValueWhereTheTargetMisreadsIt) {
    // X is used before its EQU, and the EQU itself names LBL before LBL is defined, so both
    // references point forward.
    enum : unsigned { X, LBL };
    source_file f;
    // The addresses behind the expected value: the code starts at $8000 = 32768, LD HL takes 3
    // bytes, the EQU none and LD A 2, so LBL is 32773 and X is 32774. LBL-$8000 is then 5. Adding
    // or removing an instruction before LBL changes these numbers.
    f.line({mn::ORG, hex(0x8000)})
        .line({mn::LD, op::HL, COMMA, sym(X)})
        .label(X, {mn::EQU, sym(LBL), PLUS, dec(1), comment("end")})
        .line({mn::LD, op::A, COMMA, sym(LBL), MINUS, hex(0x8000)})
        .label(LBL, {mn::NOP})
        .end_of_lines()
        .symbol("X")
        .symbol("LBL");
    const bytes file = f.file();
    const struct {
        const char *target;
        const char *equ;
    } cases[] = {
        {"pasmo", "X:\tEQU\t32774\t; LBL+1 ; end\n"},
        {"z80asm", "X:\tEQU\t32774\t; LBL+1 ; end\n"},
        {"gnu-as", "X:\tEQU\tLBL+1\t; end\n"},
    };
    // Just the EQU line is searched for, as it is the one whose form depends on the target. The
    // status and the empty messages hold for the whole file: writing the value in place of the
    // expression is no cause for a warning, and neither is the byte operand.
    for (const auto &c : cases) {
        std::string said;
        const std::string source = written_by([&](std::FILE *out) {
            said = written_by([&](std::FILE *err) {
                diagnostics d{"f.qm", write_diagnostics, err};
                EXPECT_EQ(convert_file(file.data(), file.size(), *find_target(c.target), out, d),
                          convert_status::certain);
            });
        });
        EXPECT_NE(source.find(c.equ), std::string::npos) << c.target << ":\n" << source;
        EXPECT_EQ(said, "") << c.target;
    }
}

TEST(Convert, ValuesThatTheFilesEquLinesGive) {
    enum : unsigned { NEG, BIG, LATER, LABEL, FIVE };
    source_file f;
    f.label(NEG, {mn::EQU, MINUS, dec(7)})
        .label(BIG, {mn::EQU, dec(300)})
        .label(FIVE, {mn::EQU, sym(LATER)})
        .line({mn::DW, sym(NEG), DIVIDE, dec(2)})
        .line({mn::LD, op::A, COMMA, sym(BIG)})
        .line({mn::LD, op::A, COMMA, sym(FIVE), PLUS, sym(LATER)})
        .line({mn::LD, op::A, COMMA, sym(LABEL)})
        .line({mn::LD, op::A, COMMA, sym(LABEL), op::AND, hex(0xFF)})
        .line({mn::LD, op::A, COMMA, LPAREN, op::IX, PLUS, sym(BIG), RPAREN})
        .line({mn::DB, dec(256), COMMA, MINUS, dec(128), COMMA, MINUS, dec(129)})
        .line({mn::DW, dec(100), DIVIDE, sym(LABEL)})
        .label(LATER, {mn::EQU, dec(5)})
        .label(LABEL, {mn::NOP})
        .end_of_lines()
        .symbol("NEG")
        .symbol("BIG")
        .symbol("LATER")
        .symbol("LABEL")
        .symbol("FIVE");
    bytes file = f.file();
    std::string said = written_by([&](std::FILE *err) {
        std::string source = written_by([&](std::FILE *out) {
            diagnostics d{"f.qm", write_diagnostics, err};
            convert_file(file.data(), file.size(), *find_target("z80asm"), out, d);
        });
        /* A symbol whose EQU comes later is written as its value, which every target takes. */
        EXPECT_NE(source.find("FIVE:\tEQU\t5\n"), std::string::npos) << source;
        // FIVE is already defined at this line and keeps its name, while LATER is not and is
        // replaced by 5.
        EXPECT_NE(source.find("\tLD\tA,FIVE+5\n"), std::string::npos) << source;
    });
    EXPECT_EQ(said,
              "f.qm:4: warning: a division or MOD with a value that may be negative or past 16 "
              "bits: pasmo divides in 16 bits without a sign, z80asm and GNU as with one\n"
              "f.qm:5: error: BIG (300) does not fit in a byte: write a value from -128 to 255\n"
              "f.qm:9: error: the displacement 300 is outside -128 to 127, which an index "
              "register's displacement can hold\n"
              "f.qm:10: error: 256 does not fit in a byte: write a value from -128 to 255\n"
              "f.qm:10: error: -129 does not fit in a byte: write a value from -128 to 255\n"
              "f.qm:11: error: z80asm divides by a symbol that is defined later in the file as "
              "by 0\n");
}

/*
 * Each target's order of binding, as measured (docs/assemblers.md and the
 * target table's comment), tightest first, spelled here apart from the table:
 * an operator binds tighter than every operator of a later group.
 */
const std::map<std::string, std::vector<std::string>> BINDING_GROUPS = {
    {"pasmo", {"* /", "+ -", "AND", "OR XOR ^"}},
    {"z80asm", {"* /", "+ -", "AND", "XOR ^", "OR"}},
    {"gnu-as", {"* /", "AND OR XOR ^", "+ -"}},
};

// Gives the place of an operator's group, where a smaller number binds tighter. A target or
// operator that the map lacks fails the test and gives -1, but the caller's loop goes on, so a new
// target needs its own entry in BINDING_GROUPS.
int group_of(const target &t, const std::string &op) {
    auto groups = BINDING_GROUPS.find(t.name);
    if (groups == BINDING_GROUPS.end()) {
        ADD_FAILURE() << "no order of binding measured for " << t.name;
        return -1;
    }
    // The spaces around both texts make the match one of whole words. Without them OR would be
    // found inside XOR, and for z80asm that would give group 3 in place of 4.
    for (std::size_t g = 0; g < groups->second.size(); ++g)
        if ((" " + groups->second[g] + " ").find(" " + op + " ") != std::string::npos)
            return static_cast<int>(g);
    ADD_FAILURE() << op << " is in no group of " << t.name;
    return -1;
}

/* K a SIZE b 2 is named exactly where the target binds b tighter than a. */
TEST(Convert, EachTargetBindsEveryOperatorAgainstEveryOtherAsMeasured) {
    // The names must be spelled as in BINDING_GROUPS, since group_of looks them up by text. The
    // token is what goes into the record.
    const struct {
        const char *name;
        bytes token;
    } operators[] = {{"+", PLUS},  {"-", MINUS},     {"*", TIMES},     {"/", DIVIDE},
                     {"^", CARET}, {"AND", op::AND}, {"XOR", op::XOR}, {"OR", op::OR}};
    // Each operator is paired with each, itself included, in both orders, because a difference
    // shows in one order alone: K+SIZE*2 is named and K*SIZE+2 is not.
    for (const target &t : targets())
        for (const auto &a : operators)
            for (const auto &b : operators) {
                SCOPED_TRACE(std::string(t.name) + ": K" + a.name + "SIZE" + b.name + "2");
                std::string said;
                // SIZE must have no known value here. With numbers alone the two readings can be
                // worked out, and a case where they agree, such as 2*3+1 = 7, brings no finding
                // even though the binding differs from left to right. The written line is not
                // needed, just what is said.
                converted(t.name, join({mn::DW, sym(K), a.token, sym(SIZE), b.token, dec(2)}),
                          &said);
                // Equal groups do not count, as operators of one group are read from left to right
                // anyway. For K+SIZE AND 2, GNU as has AND in group 1 and + in group 2, so a
                // warning is due; pasmo has them the other way round, so none is.
                bool tighter = group_of(t, b.name) < group_of(t, a.name);
                // The search is for the precedence message alone, since a pair with a division can
                // also bring the warning about signs and 16 bits.
                EXPECT_EQ(said.find(" reads ") != std::string::npos, tighter) << said;
            }
}

/* Every entry names each operator once. */
TEST(Convert, EachTargetSpellsEveryOperatorOnce) {
    for (const target &t : targets()) {
        SCOPED_TRACE(t.name);
        // The counters start at 0 and are indexed by the operator's enum value. Counting rows
        // would not be enough: a table of the right length could repeat one operator and lack
        // another, which shows here as a 2 and a 0.
        int seen[BINARY_OP_COUNT] = {};
        for (const operator_row &row : t.operators)
            ++seen[static_cast<std::size_t>(row.op)];
        for (std::size_t op = 0; op < BINARY_OP_COUNT; ++op)
            EXPECT_EQ(seen[op], 1) << "operator " << op;
    }
}

/* An entry made outside the table has its own reserved words, compared without regard to case. */
TEST(Convert, AnEntryOutsideTheTableReservesItsOwnWords) {
    // The list ends with a null pointer. The two words differ in case so that the comparison is
    // tested both ways, against "foo" and "bar".
    const char *const words[] = {"Foo", "BAR", nullptr};
    target t;
    t.name = "other";
    t.reserved = words;
    // The entry goes through make_target before is_reserved sees it; the lookups below use the
    // result, not t.
    const target other = make_target(t);
    EXPECT_TRUE(is_reserved(other, "foo"));
    EXPECT_TRUE(is_reserved(other, "bar"));
    // A is reserved for pasmo, as the last check shows, but must not leak into an entry that does
    // not list it. The next check, foo9, shows that a word has to match in full and not by its
    // start.
    EXPECT_FALSE(is_reserved(other, "A"));
    EXPECT_FALSE(is_reserved(other, "foo9"));
    EXPECT_TRUE(is_reserved(*find_target("pasmo"), "a"));
}

// The exact wording is fixed here, where the tables above check just whether something is said.
// One string serves for all calls because converted clears it first, and its returned line is
// ignored. A change to a message's text has to be made here as well.
TEST(Convert, TheMessages) {
    std::string said;
    // Plain numbers let the message give both results: 6+100 = 106 by pasmo's binding, and 1006/10
    // = 100 from left to right, with the fraction dropped.
    converted("pasmo", join({mn::DW, dec(2), TIMES, dec(3), PLUS, dec(1000), DIVIDE, dec(10)}),
              &said);
    EXPECT_EQ(said, "warning: pasmo reads 2*3+1000/10 as (2*3)+(1000/10) = 106; from left to "
                    "right it is ((2*3)+1000)/10 = 100\n");
    converted("gnu-as", join({mn::UNDEFINED, op::B}), &said);
    EXPECT_EQ(said, "warning: ??? is written as SLL, the undocumented shift CB 30-37 that its "
                    "place among the shifts suggests; the file does not say which instruction "
                    "it is; GNU as takes it only with -march=z80+sli\n");
    // MOD has no right side here, so there is no expression to check or regroup and the tokens are
    // written in their order.
    converted("pasmo", join({mn::DW, sym(K), op::MOD}), &said);
    EXPECT_EQ(said, "warning: the operand K MOD is not one expression: written as it stands\n");
    // With SIZE unknown the two readings are shown without results, unlike the first message of
    // this test.
    converted("z80asm", join({mn::DW, sym(K), PLUS, sym(SIZE), TIMES, dec(2)}), &said);
    EXPECT_EQ(said, "warning: z80asm reads K+SIZE*2 as K+(SIZE*2); from left to right it is "
                    "(K+SIZE)*2\n");
    // K has the known value 5, yet the MOD is not worked out in its place: 7 is no power of two,
    // so no mask can stand for it.
    converted("z80asm", join({mn::DB, sym(K), op::MOD, dec(7)}), &said);
    EXPECT_EQ(said, "error: z80asm has no working MOD, and only MOD by a power of two can be "
                    "written as a mask\n");
    converted("gnu-as", join({mn::DW, dec(100), DIVIDE, MINUS, dec(1)}), &said);
    EXPECT_EQ(said, "warning: a division or MOD with a value that may be negative or past 16 "
                    "bits: pasmo divides in 16 bits without a sign, z80asm and GNU as with one\n");
    // 128 would fit in a byte, but a displacement has a sign, so it is the first value past the
    // range.
    converted("z80asm", join({mn::LD, op::A, COMMA, LPAREN, op::IY, PLUS, dec(128), RPAREN}),
              &said);
    EXPECT_EQ(said, "error: the displacement 128 is outside -128 to 127, which an index "
                    "register's displacement can hold\n");
    converted("gnu-as", join({mn::IM, sym(SIZE)}), &said);
    EXPECT_EQ(said, "warning: the operand of IM or RST has a value that is not known here, and "
                    "pasmo and z80asm need it known where the line stands\n");
    converted("pasmo", join({mn::DW, sym(HIGH)}), &said);
    EXPECT_EQ(said, "warning: HIGH is a reserved word in pasmo: written as HIGH000\n");
    converted("pasmo", join({mn::IN, LPAREN, op::C, RPAREN}), &said);
    EXPECT_EQ(said, "error: pasmo has no IN (C), the undocumented ED 70\n");
    converted("pasmo", join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, dec(0)}), &said);
    EXPECT_EQ(said, "error: pasmo has no OUT (C),0, the undocumented ED 71\n");
    // GNU as does take OUT (C),0, so the refusal here comes from the operand: SIZE might be 0, but
    // that is not known, and a doubtful value is refused rather than written with a warning.
    converted("gnu-as", join({mn::OUT, LPAREN, op::C, RPAREN, COMMA, sym(SIZE)}), &said);
    EXPECT_EQ(said, "error: OUT (C) takes 0 alone, the undocumented ED 71: this value is not 0 for "
                    "certain\n");
    // The number of operands is at fault here, not their values, each of which would fit in a
    // byte.
    converted("z80asm", join({mn::DEFS, dec(2), COMMA, dec(3), COMMA, dec(4)}), &said);
    EXPECT_EQ(said, "error: DEFS takes a size and at most the byte to fill it with\n");
    // The fill value is held to the range of a byte even in parentheses, and the message quotes
    // the operand with them, as it was written.
    converted("gnu-as", join({mn::DS, dec(2), COMMA, LPAREN, dec(300), RPAREN}), &said);
    EXPECT_EQ(said, "error: (300) does not fit in a byte: write a value from -128 to 255\n");
}

} // namespace
