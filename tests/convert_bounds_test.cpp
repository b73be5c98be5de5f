/*
 * These tables feed small token records to check, which converts each of them for every target and
 * compares the written line with the one expected. A line expected to come with a warning or an
 * error is marked by a leading "!", and the line under EVERY serves the targets that a case does
 * not name. A bad value shows as a line turned into a comment behind .error, while a value that
 * cannot be judged leaves the instruction standing with a finding. The tests share no state, so
 * cases can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include "convert_cases.h"
#include "fixture.h"

using namespace fx;
using namespace convert_cases;

namespace {

/* Each field's values at both of its edges: the last that it takes and the first that it does not.
 */
TEST(Convert, EveryBoundHoldsAtBothEdges) {
    // The start shared by the byte and displacement cases, so that each adds its operand alone. A
    // byte may be read with or without a sign, so -128 to 255 passes, and a port follows the same
    // range. A displacement has a sign and stops at 127. Both sides of each edge are needed: 255
    // with 256, and -128 with -129, catch a comparison that is off by one.
    const bytes A_COMMA = join({mn::LD, op::A, COMMA});
    // A refused value is shown in 16 bits for IM, RST and bit numbers: -1 becomes 65536-1 = 65535
    // and -8 becomes 65528. RST takes multiples of 8 up to 56, so $40 (64) fails as too large and
    // $37 (55) as no multiple. Sizes wrap without a finding: 65535+1 gives DS 0, and -65534 gives
    // 65536-65534 = 2. A sum that fits, 65534+1, keeps its expression. For GNU as, $+32768 turns
    // into $-32768, the same address in 16 bits. SIZE has no known value, so its cases are named
    // but still written.
    check({
        {"IM 0", join({mn::IM, dec(0)}), {{EVERY, "\tIM\t0"}}},
        {"IM 2", join({mn::IM, dec(2)}), {{EVERY, "\tIM\t2"}}},
        {"IM 3", join({mn::IM, dec(3)}), {{EVERY, "!\t.error\t; IM\t3"}}},
        {"IM -1", join({mn::IM, MINUS, dec(1)}), {{EVERY, "!\t.error\t; IM\t65535"}}},
        {"RST 0", join({mn::RST, dec(0)}), {{EVERY, "\tRST\t0"}}},
        {"RST $38", join({mn::RST, hex(0x38)}), {{EVERY, "\tRST\t56"}}},
        {"RST $40", join({mn::RST, hex(0x40)}), {{EVERY, "!\t.error\t; RST\t64"}}},
        {"RST $37", join({mn::RST, hex(0x37)}), {{EVERY, "!\t.error\t; RST\t55"}}},
        {"RST -8", join({mn::RST, MINUS, dec(8)}), {{EVERY, "!\t.error\t; RST\t65528"}}},
        {"a byte of 255", join({A_COMMA, dec(255)}), {{EVERY, "\tLD\tA,255"}}},
        {"a byte of 256", join({A_COMMA, dec(256)}), {{EVERY, "!\t.error\t; LD\tA,256"}}},
        {"a byte of -128",
         join({A_COMMA, MINUS, dec(128)}),
         {{"pasmo", "\tLD\tA,0-128"}, {EVERY, "\tLD\tA,-128"}}},
        {"a byte of -129",
         join({A_COMMA, MINUS, dec(129)}),
         {{"pasmo", "!\t.error\t; LD\tA,0-129"}, {EVERY, "!\t.error\t; LD\tA,-129"}}},
        {"a displacement of 127",
         join({A_COMMA, LPAREN, op::IX, PLUS, dec(127), RPAREN}),
         {{EVERY, "\tLD\tA,(IX+127)"}}},
        {"a displacement of -128",
         join({A_COMMA, LPAREN, op::IX, MINUS, dec(128), RPAREN}),
         {{EVERY, "\tLD\tA,(IX-128)"}}},
        {"a displacement of -129",
         join({A_COMMA, LPAREN, op::IX, MINUS, dec(129), RPAREN}),
         {{EVERY, "!\t.error\t; LD\tA,(IX-129)"}}},
        {"a port of 255",
         join({mn::IN, op::A, COMMA, LPAREN, dec(255), RPAREN}),
         {{EVERY, "\tIN\tA,(255)"}}},
        {"a port of 256",
         join({mn::IN, op::A, COMMA, LPAREN, dec(256), RPAREN}),
         {{EVERY, "!\t.error\t; IN\tA,(256)"}}},
        {"a port of -128",
         join({mn::OUT, LPAREN, MINUS, dec(128), RPAREN, COMMA, op::A}),
         {{"pasmo", "\tOUT\t(0-128),A"}, {EVERY, "\tOUT\t(-128),A"}}},
        {"a port of -129",
         join({mn::OUT, LPAREN, MINUS, dec(129), RPAREN, COMMA, op::A}),
         {{"pasmo", "!\t.error\t; OUT\t(0-129),A"}, {EVERY, "!\t.error\t; OUT\t(-129),A"}}},
        {"a port that is not known",
         join({mn::OUT, LPAREN, sym(SIZE), PLUS, dec(1), RPAREN, COMMA, op::A}),
         {{EVERY, "!\tOUT\t(SIZE+1),A"}}},
        {"bit 0", join({mn::BIT, dec(0), COMMA, op::A}), {{EVERY, "\tBIT\t0,A"}}},
        {"bit 7", join({mn::SET, dec(7), COMMA, op::A}), {{EVERY, "\tSET\t7,A"}}},
        {"bit 8", join({mn::RES, dec(8), COMMA, op::A}), {{EVERY, "!\t.error\t; RES\t8,A"}}},
        {"bit -1",
         join({mn::BIT, MINUS, dec(1), COMMA, op::A}),
         {{EVERY, "!\t.error\t; BIT\t65535,A"}}},
        {"a bit that is not known",
         join({mn::BIT, sym(SIZE), COMMA, op::A}),
         {{EVERY, "!\tBIT\tSIZE,A"}}},
        {"$ plus 32767 in 16 bits",
         join({mn::DW, op::HERE, PLUS, dec(32767)}),
         {{EVERY, "\tDW\t$+32767"}}},
        {"$ plus 32768 in 16 bits",
         join({mn::DW, op::HERE, PLUS, dec(32768)}),
         {{"gnu-as", "\tDW\t$-32768"}, {EVERY, "\tDW\t$+32768"}}},
        {"a dividend of 65535",
         join({mn::DW, dec(65535), op::MOD, dec(2)}),
         {{"z80asm", "\tDW\t65535&1"},
          {"gnu-as", "\tDW\t65535 % 2"},
          {EVERY, "\tDW\t65535 MOD 2"}}},
        {"a dividend of 65536",
         join({mn::DW, LPAREN, dec(65535), PLUS, dec(1), RPAREN, DIVIDE, dec(2)}),
         {{"pasmo", "!\tDW\t+(65535+1)/2"}, {EVERY, "!\tDW\t(65535+1)/2"}}},
        {"a size of 65535",
         join({mn::DEFS, dec(65534), PLUS, dec(1)}),
         {{EVERY, "\tDEFS\t65534+1"}}},
        {"a size of 65536", join({mn::DS, dec(65535), PLUS, dec(1)}), {{EVERY, "\tDS\t0"}}},
        {"a size of -65534", join({mn::DEFS, MINUS, dec(65534)}), {{EVERY, "\tDEFS\t2"}}},
        {"a size that may pass 16 bits",
         join({mn::DS, sym(SIZE), PLUS, sym(SIZE)}),
         {{EVERY, "!\tDS\tSIZE+SIZE"}}},
        {"a size below 0 for certain",
         join({mn::DS, MINUS, dec(1), MINUS, op::HERE}),
         {{"pasmo", "!\tDS\t0-1-$"}, {"gnu-as", "!\t.error\t; DS\t-1-$"}, {EVERY, "!\tDS\t-1-$"}}},
        {"a term after IY that may be negative",
         join({mn::LD, op::A, COMMA, LPAREN, op::IY, MINUS, LPAREN, LPAREN, sym(SIZE), op::AND,
               dec(95), RPAREN, MINUS, dec(40), RPAREN, RPAREN}),
         {{"pasmo", "!\tLD\tA,(IY-((SIZE AND 95)-40))"}, {EVERY, "\tLD\tA,(IY-((SIZE&95)-40))"}}},
    });
}

/* Values made of character constants are checked and rewritten as their numbers are. */
TEST(Convert, CharacterConstantsAreValues) {
    // The codes behind the numbers: "^" is 94 and "." is 46, whose product 4324 passes a byte. "F"
    // minus "|" is 70-124 = -54, and taking that from IY gives IY+54, which is in range. $32*37 is
    // 1850 and 65*4 is 260, so both are refused. A refused line shows the character's code in
    // place of the character, with the rest of the expression kept.
    check({
        {"a product of characters past a byte",
         join({mn::OR, str("^"), TIMES, str(".")}),
         {{EVERY, "!\t.error\t; OR\t94*46"}}},
        {"a displacement of characters",
         join({mn::LD, op::L, COMMA, LPAREN, op::IY, MINUS, LPAREN, str("F"), MINUS, str("|"),
               RPAREN, RPAREN}),
         {{EVERY, "\tLD\tL,(IY+54)"}}},
        {"a displacement of characters past a byte",
         join({mn::DEC, LPAREN, op::IY, MINUS, LPAREN, hex(0x32), TIMES, str("%"), RPAREN, RPAREN}),
         {{EVERY, "!\t.error\t; DEC\t(IY-($32*37))"}}},
        {"a port of characters past a byte",
         join({mn::IN, op::A, COMMA, LPAREN, str("A"), TIMES, dec(4), RPAREN}),
         {{EVERY, "!\t.error\t; IN\tA,(65*4)"}}},
        {"a mode of a character", join({mn::IM, str("\x01")}), {{EVERY, "\tIM\t1"}}},
    });
}

/* What GNU as reads of $ and of labels, and the memory operands that a rewrite keeps. */
TEST(Convert, TheParenthesesOfMemoryAndThePlaceOfHere) {
    // Parentheses around a whole LD operand mean memory and must survive, while around a jump's
    // target they mean nothing and are dropped for GNU as. GNU as also gets $ first with one
    // number after it: 65535 is -1 in 16 bits, hence $-1, and 52-(45*129-$) is $+52-5805 = $-5753.
    // With SIZE in place of the product there is no number to fold, so that line is refused.
    check({
        {"LD HL,($+65535) stays memory",
         join({mn::LD, op::HL, COMMA, LPAREN, dec(65535), PLUS, op::HERE, RPAREN}),
         {{"gnu-as", "\tLD\tHL,($-1)"}, {EVERY, "\tLD\tHL,(65535+$)"}}},
        {"LD A,($+65535) stays memory",
         join({mn::LD, op::A, COMMA, LPAREN, op::HERE, PLUS, dec(65535), RPAREN}),
         {{"gnu-as", "\tLD\tA,($-1)"}, {EVERY, "\tLD\tA,($+65535)"}}},
        {"$ taken from a value in its group",
         join({mn::CALL, op::NC, COMMA, dec(52), MINUS, LPAREN, dec(45), TIMES, bin(129), MINUS,
               op::HERE, RPAREN}),
         {{"gnu-as", "\tCALL\tNC,$-5753"}, {EVERY, "\tCALL\tNC,52-(45*%10000001-$)"}}},
        {"$ taken from a symbol in its group",
         join({mn::DW, dec(52), MINUS, LPAREN, sym(SIZE), MINUS, op::HERE, RPAREN}),
         {{"gnu-as", "!\t.error\t; DW\t52-(SIZE-$)"}, {EVERY, "\tDW\t52-(SIZE-$)"}}},
        {"JR ($) is no memory",
         join({mn::JR, op::CY, COMMA, LPAREN, dec(77), PLUS, op::HERE, RPAREN}),
         {{"gnu-as", "\tJR\tC,77+$"}, {EVERY, "\tJR\tC,(77+$)"}}},
        {"JR (($)) is no memory",
         join({mn::JR, op::Z, COMMA, LPAREN, LPAREN, op::HERE, RPAREN, RPAREN}),
         {{"gnu-as", "\tJR\tZ,$"}, {EVERY, "\tJR\tZ,(($))"}}},
        {"a register in two pairs of parentheses is no operand",
         join({mn::LD, op::A, COMMA, LPAREN, LPAREN, op::HL, RPAREN, RPAREN}),
         {{EVERY, "!\t.error\t; LD\tA,((HL))"}}},
        {"JP ((HL)) is no jump",
         join({mn::JP, LPAREN, LPAREN, op::HL, RPAREN, RPAREN}),
         {{EVERY, "!\t.error\t; JP\t((HL))"}}},
        {"DJNZ ($+65535) is no memory",
         join({mn::DJNZ, LPAREN, op::HERE, PLUS, dec(65535), RPAREN}),
         {{"gnu-as", "\tDJNZ\t$-1"}, {EVERY, "\tDJNZ\t($+65535)"}}},
    });
}

} // namespace
