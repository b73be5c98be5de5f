/*
 * Builds small tokenised files and sets beside each one the bytes its listing must have. A case
 * function chains records onto a source_file, ends them and adds the symbol entries, or joins raw
 * bytes for a damaged file, and returns name, file and listing together. An index given to sym or
 * label counts the symbol calls from 0, so the order of those calls decides which names the
 * listing shows. The listings are spelled out here instead of being taken from the library, so a
 * mistake there cannot slip into the expected text. golden_pairs gathers the results, and a case
 * missing from its list reaches no caller.
 */
#include "golden.h"

#include <sstream>

namespace fx {

namespace {

/* The literal's every byte, the NULs in it included. */
template <std::size_t size> std::string with_nuls(const char (&text)[size]) {
    // The size deduced from the array counts the terminating NUL, hence the 1 taken off. Building
    // the string from a plain pointer would stop at the first NUL inside the text.
    return std::string(text, size - 1);
}

golden_pair line_shapes() {
    source_file f;
    f.label(0, {})
        .line({})
        .line({comment("hello")})
        .label(0, {comment("entry")})
        .label(0, {comment("")})
        .line({mn::LD, op::A, COMMA, op::C})
        .line({mn::LD, op::A, COMMA, op::B, comment("copy")})
        .line({mn::NOP})
        .line({mn::RET, comment("done")})
        .label(1, {mn::DJNZ, sym(1)})
        .line({dec(5), comment("n")})
        .line({mn::LD, op::A, COMMA, LPAREN, op::IX, PLUS, dec(5), RPAREN})
        .end_of_lines()
        .symbol("START")
        .symbol("LOOP");
    // A comment after a mnemonic is set off by a tab, on top of the one that follows the mnemonic,
    // so RET without operands shows two. After a bare label or a leading number, as in "5; n",
    // there is no tab before it.
    return {"line-shapes", f.file(),
            "START:\t\n"
            "\t\n"
            "; hello\n"
            "START:; entry\n"
            "START:; \n"
            "\tLD\tA,C\n"
            "\tLD\tA,B\t; copy\n"
            "\tNOP\t\n"
            "\tRET\t\t; done\n"
            "LOOP:\tDJNZ\tLOOP\n"
            "\t5; n\n"
            "\tLD\tA,(IX+5)\n"};
}

/* The keyword texts from 0x80 on, spelled here apart from the program's tables. */
const char MNEMONICS[] = "LD JR DJNZ CALL RET JP INC DEC PUSH POP RST IN OUT IM EX ADD ADC SUB "
                         "SBC AND XOR OR CP RLC RRC RL RR SLA SRA ??? SRL BIT RES SET CPD CPDR "
                         "CPI CPIR IND INDR INI INIR LDD LDDR LDI LDIR OUTD OTDR OUTI OTIR NEG "
                         "RETI RETN RLD RRD CCF CPL DAA DI EI EXX HALT NOP RLA RLCA RRA RRCA SCF "
                         "ORG EQU END DB DW DS DM DEFB DEFW DEFS DEFM GLOBAL INCLUDE";
const char OPERANDS[] =
    "A B C D E H L I R BC DE HL SP IX IY AF NZ Z NC C PO PE P M $ AND XOR OR MOD";

/* Every keyword in both positions, the position rule, and the keywords without text. */
golden_pair keywords() {
    // File and listing grow side by side, so each record added needs its line added in the same
    // order.
    source_file f;
    std::string listing;
    std::istringstream mnemonics(MNEMONICS);
    unsigned code = 0x80;
    for (std::string text; mnemonics >> text; ++code) {
        f.line({{static_cast<unsigned char>(code)}});
        listing += "\t" + text + "\t\n";
    }
    std::istringstream operands(OPERANDS);
    code = 0x80;
    for (std::string text; operands >> text; ++code) {
        // LD takes the place of the first keyword, which makes the byte after it read as an
        // operand: 0x80 alone is LD, but here it is A.
        f.line({mn::LD, {static_cast<unsigned char>(code)}});
        listing += "\tLD\t" + text + "\n";
    }
    // The first 0xC0 is in mnemonic position and reads as RLCA; the second, in operand position,
    // is a symbol token with a two-byte index. A number, comma or string ahead of the first
    // keyword does not use up that position, so 0x80 after 7 is still LD. A code without text does
    // use it up: after 0xD1, 0x80 is A.
    f.line({{0xC0}, {0xC0, 0x00, 0x00}})
        .line({dec(7), mn::LD})
        .line({COMMA, str("s"), mn::NOP, op::A})
        .line({{0xD1}, op::A})
        .line({{0xFF}, comment("c")})
        .line({mn::LD, {0x9D}, {0x9E}, {0x9F}, COMMA, {0xA0}, {0xD0}, {0xF0}, {0xFF}})
        .end_of_lines()
        .symbol("NAME");
    // Each code without text gives three question marks: nine for the three before the comma,
    // twelve for the four after it.
    listing += "\tRLCA\tNAME\n"
               "\t7LD\t\n"
               "\t,\"s\"NOP\tA\n"
               "\t???\tA\n"
               "\t???\t\t; c\n"
               "\tLD\t?????????,????????????\n";
    return {"keywords", f.file(), listing};
}

golden_pair operators() {
    source_file f;
    // The sixteen codes from 0x02 to 0x11 go in pairs, an even code and the odd one after it
    // giving the same sign. In the second record 0x00, 0x41, 0x27, 0x12 and 0x7F leave no trace in
    // the listing.
    f.line({mn::DB,
            {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
             0x10, 0x11}})
        .line({mn::LD, {0x00}, op::A, {0x41}, COMMA, {0x27}, {0x12}, op::B, {0x7F}})
        .line({mn::LD, op::A, COMMA, dec(5), op::AND, dec(3), op::XOR, dec(1), op::OR, op::HERE,
               op::MOD, dec(2)})
        .line({mn::JP, op::CY, COMMA, op::C})
        .line({mn::LD, op::A, COMMA, LPAREN, dec(1), PLUS, dec(2), RPAREN, TIMES, dec(3), MINUS,
               dec(4), DIVIDE, dec(2), CARET, dec(1)})
        .end_of_lines();
    // Word operators get no spaces around them. In "C,C" the first is the condition, 0x93, and the
    // second the register, 0x82, which share one text.
    return {"operators", f.file(),
            "\tDB\t,,))((++--**//^^\n"
            "\tLD\tA,B\n"
            "\tLD\tA,5AND3XOR1OR$MOD2\n"
            "\tJP\tC,C\n"
            "\tLD\tA,(1+2)*3-4/2^1\n"};
}

/* Each base at the edges of its byte and word forms, and numbers in every place of a line. */
golden_pair numbers() {
    source_file f;
    f.line({mn::DW, dec(0), COMMA, dec(10), COMMA, dec(255), COMMA, dec(256), COMMA, dec(65535)})
        .line({mn::DW, hex(0), COMMA, hex(10), COMMA, hex(255), COMMA, hex(256), COMMA, hex(257),
               COMMA, hex(65535)})
        .line({mn::DW, bin(0), COMMA, bin(5), COMMA, bin(255), COMMA, bin(256), COMMA, bin(65535)})
        .line({mn::DW, dec(257), COMMA, dec(9999), COMMA, dec(10000), COMMA, hex(0xBEEF), COMMA,
               bin(0x8001)})
        .line({mn::LD, op::A, COMMA, dec(5)})
        .line({mn::LD, LPAREN, op::IX, PLUS, dec(5), RPAREN, COMMA, hex(0x3F)})
        .line({mn::LD, op::HL, COMMA, hex(0x4000), comment("screen")})
        .line({mn::AND, bin(0x0F)})
        .line({hex(0xC000), mn::DW, bin(0x1234)})
        .line({mn::DW, dec(1), COMMA, hex(1), COMMA, bin(1)})
        .end_of_lines();
    // Hex takes two digits up to 255 and four from 256, so $FF is followed by $0100; binary takes
    // eight or sixteen in the same way, and decimal has no leading zeros.
    return {"numbers", f.file(),
            "\tDW\t0,10,255,256,65535\n"
            "\tDW\t$00,$0A,$FF,$0100,$0101,$FFFF\n"
            "\tDW\t%00000000,%00000101,%11111111,%0000000100000000,%1111111111111111\n"
            "\tDW\t257,9999,10000,$BEEF,%1000000000000001\n"
            "\tLD\tA,5\n"
            "\tLD\t(IX+5),$3F\n"
            "\tLD\tHL,$4000\t; screen\n"
            "\tAND\t%00001111\n"
            "\t$C000DW\t%0001001000110100\n"
            "\tDW\t1,$01,%00000001\n"};
}

golden_pair strings_and_comments() {
    source_file f;
    // Inside quotes 0x01, 0xC0 and 0xE0 are text, though elsewhere they start a comment, a symbol
    // or a number. An unclosed string runs to the end of its record, and the listing adds no
    // closing quote.
    f.line({mn::DB, str("Hi, there"), COMMA, dec(0)})
        .line({mn::DB, str(with_nuls("a\x01\xC0\xE0\x00z"))})
        .line({mn::DB, unclosed_str("abc;")})
        .line({mn::DB, {0x22}})
        .line({mn::NOP, comment(with_nuls("caf\xE9 \"q\" \x00\x01\xFF"))})
        .end_of_lines();
    return {"strings-and-comments", f.file(),
            "\tDB\t\"Hi, there\",0\n" + with_nuls("\tDB\t\"a\x01\xC0\xE0\x00z\"\n") +
                "\tDB\t\"abc;\n"
                "\tDB\t\"\n" +
                with_nuls("\tNOP\t\t; caf\xE9 \"q\" \x00\x01\xFF\n")};
}

/* Names end at a byte that is zero in bits 0 to 6, or after six characters. */
golden_pair symbols() {
    source_file f;
    for (unsigned i = 0; i < 6; ++i)
        f.line({mn::JP, sym(i)});
    // Six entries follow, so indexes 6 and 65535 lie past the table and give empty names. The top
    // bit of a name's byte is dropped: 0xC1 becomes 0x41, "A". That literal is split because a hex
    // escape would swallow a following B or D as one more digit.
    f.line({mn::JP, sym(6), COMMA, sym(65535)})
        .end_of_lines()
        .symbol("START")
        .symbol("\xC1"
                "B\xC3"
                "DE")
        .symbol("FIVEXY")
        .symbol("SIXSIX78")
        .symbol(with_nuls("\0HIDDEN"))
        .symbol("\x80HIDDEN");
    return {"symbols", f.file(),
            "\tJP\tSTART\n"
            "\tJP\tABCDE\n"
            "\tJP\tFIVEXY\n"
            "\tJP\tSIXSIX\n"
            "\tJP\t\n"
            "\tJP\t\n"
            "\tJP\t,\n"};
}

golden_pair records() {
    source_file f;
    // The labelled record comes to 126 bytes after its length byte: two of index, DEFM, two quotes
    // and 121 characters. The comment record comes to 127, its 0x01 and 126 characters. The short
    // records after them would be misread if either length were taken wrongly.
    f.line({})
        .line({mn::RET})
        .label(0, {})
        .line({mn::RET})
        .label(0, {mn::DEFM, str(std::string(121, 'x'))})
        .line({comment(std::string(126, 'c'))})
        .line({mn::EI})
        .end_of_lines()
        .symbol("BUF");
    return {"records", f.file(),
            "\t\n\tRET\t\nBUF:\t\n\tRET\t\nBUF:\tDEFM\t\"" + std::string(121, 'x') + "\"\n; " +
                std::string(126, 'c') + "\n\tEI\t\n"};
}

/* Every byte value in strings, comments and symbol names, which a terminal would act on. */
golden_pair control_bytes() {
    std::string all, quoted;
    for (unsigned b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // A 0x22 would close the string early, so it is left to the comments. With the index, DB and
    // quotes, the 110 characters make a record of 115 bytes.
    for (unsigned b = 0; b < 111; ++b)
        if (b != 0x22)
            quoted += static_cast<char>(b);
    source_file f;
    // All 256 values do not fit in one record, so they are spread over comments of 120, 120 and 16
    // bytes.
    f.label(0, {mn::DB, str(quoted)})
        .line({comment(all.substr(0, 120))})
        .line({comment(all.substr(120, 120))})
        .line({comment(all.substr(240))})
        .line({mn::JP, sym(0), COMMA, sym(1)})
        .line({comment("\\x1B is four characters here")})
        .end_of_lines()
        .symbol("\x1B]2;\x07")
        .symbol("CR\rLF\n");
    // The second name ends in LF, its sixth character, so that LF and the line's own stand
    // together in the listing.
    return {"control-bytes", f.file(),
            "\x1B]2;\x07:\tDB\t\"" + quoted + "\"\n; " + all.substr(0, 120) + "\n; " +
                all.substr(120, 120) + "\n; " + all.substr(240) +
                "\n\tJP\t\x1B]2;\x07,CR\rLF\n\n; \\x1B is four characters here\n"};
}

/* Bytes that a C library's text mode would change: CR LF, a lone CR, LF, 0x1A and NUL. */
golden_pair text_mode_traps() {
    source_file f;
    // Some traps lie in the structure as well as in the text. The record that starts with MINUS,
    // itself 0x0A, is ten bytes long, so its length byte is 0x0A too; the comment of 25 characters
    // makes a record of 26, whose length byte is 0x1A.
    f.line({mn::DB, str("CR LF\r\nhere"), comment("and\r\nhere")})
        .line({mn::DB, str("lone\rCR"), comment("lone\rCR")})
        .line({mn::DB, str("end\x1A"), comment("\x1A of file")})
        .line({mn::DB, str(with_nuls("nul\0byte")), comment(with_nuls("\0"))})
        .line({mn::LD, op::HL, COMMA, hex(0x0A0D)})
        .line({mn::DW, dec(0x0A0D), COMMA, bin(0x1A1A)})
        .line({MINUS, hex(0x0D0A), comment("0D 0A")})
        .line({comment(std::string(25, '\x1A'))})
        .label(0, {mn::RET})
        .end_of_lines()
        .symbol("CR\rLF");
    return {"text-mode-traps", f.file(),
            "\tDB\t\"CR LF\r\nhere\"\t; and\r\nhere\n"
            "\tDB\t\"lone\rCR\"\t; lone\rCR\n"
            "\tDB\t\"end\x1A\"\t; \x1A of file\n" +
                with_nuls("\tDB\t\"nul\0byte\"\t; \0\n") +
                "\tLD\tHL,$0A0D\n"
                "\tDW\t2573,%0001101000011010\n"
                "\t-$0D0A; 0D 0A\n"
                "; " +
                std::string(25, '\x1A') + "\nCR\rLF:\tRET\t\n"};
}

/* Damaged files: nothing is read outside the image, and a missing byte reads as 0. */
golden_pair no_end_marker() {
    // With no symbol entries in the file, index 0 gives an empty name, which leaves the label as a
    // bare colon.
    return {"no-end-marker", source_file().label(0, {mn::NOP}).line({mn::JP, sym(0)}).file(),
            ":\tNOP\t\n\tJP\t\n"};
}

golden_pair cut_short() {
    // The last record claims 0x7E, or 126, bytes, but four follow; the listing shows those and
    // ends the line.
    return {"cut-short",
            join({{0xFD}, source_file().line({mn::NOP}).image(), {0x7E, 0xC7, 0x22}, text("ab")}),
            "\tNOP\t\n\tDB\t\"ab\n"};
}

golden_pair symbol_cut_short() {
    source_file f;
    // The second entry has two of its eight bytes. The missing ones count as zeros, which end the
    // name after "AB".
    f.line({mn::JP, sym(1)}).end_of_lines().symbol("ZERO").raw({'A', 'B'});
    return {"symbol-cut-short", f.file(), "\tJP\tAB\n"};
}

golden_pair records_of_0x7f() {
    // The length 0x7F covers 0xBE, 0xFF and the 125 bytes of 0x41, which print nothing. Inside the
    // record 0xFF is a keyword without text; where a length byte is due, as at the end, it closes
    // the records.
    return {"records-of-0x7f",
            join({{0xFD, 0x7F, 0xBE, 0xFF}, bytes(125, 0x41), {0x01, 0xBE, 0xFF}}),
            "\tNOP\t???\n\tNOP\t\n"};
}

golden_pair magic_only() {
    return {"magic-only", {0xFD}, ""};
}

} // namespace

// A pair's name becomes its file name in make_fixtures, so names must differ or one pair would
// overwrite another. After a case is added or changed, the fixture files have to be written again
// to match.
std::vector<golden_pair> golden_pairs() {
    return {line_shapes(),          keywords(),      operators(), numbers(),
            strings_and_comments(), symbols(),       records(),   control_bytes(),
            text_mode_traps(),      no_end_marker(), cut_short(), symbol_cut_short(),
            records_of_0x7f(),      magic_only()};
}

} // namespace fx
