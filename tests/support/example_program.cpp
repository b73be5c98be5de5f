/*
 * Builds sample source files token by token: one program that stands alone, and a small disk of
 * files. Each tokenised file is a chain on source_file: its lines, then end_of_lines, then its
 * symbol names, then file. Lines refer to a symbol by number alone, so the symbol calls must come
 * in the order of the enumerators, or the references take on other names.
 */
#include "example_program.h"

namespace fx {

namespace {

// The values are positions in the symbol table, not the order of definition: SCREEN is 5 although
// its line comes before START's. A new symbol needs an enumerator and a symbol call at the same
// position.
enum symbol : unsigned { START, LOOP, DONE, PRINT, MSG, SCREEN, TABLE, SIZE };

} // namespace

// The screen fill stores one byte at 4000h, and LDIR then copies it forward 6143 times, which
// covers 6144 bytes up to 57FFh. MSG holds 13 letters and two more bytes, so SIZE, taken on the
// line right after it, comes to 15. An empty line is stored as a record of length zero.
bytes example_program() {
    return source_file()
        .line({comment("Fill the screen with stripes, then print a message.")})
        .line({mn::ORG, hex(0x8000)})
        .label(SCREEN, {mn::EQU, hex(0x4000)})
        .line({})
        .label(START, {mn::LD, op::HL, COMMA, sym(SCREEN)})
        .line({mn::LD, op::DE, COMMA, sym(SCREEN), PLUS, dec(1)})
        .line({mn::LD, op::BC, COMMA, dec(6143)})
        .line({mn::LD, LPAREN, op::HL, RPAREN, COMMA, bin(0xAA), comment("stripes")})
        .line({mn::LDIR})
        .line({mn::LD, op::IX, COMMA, sym(MSG)})
        .label(LOOP, {mn::LD, op::A, COMMA, LPAREN, op::IX, PLUS, dec(0), RPAREN})
        .line({mn::AND, op::A})
        .line({mn::JR, op::Z, COMMA, sym(DONE), comment("a zero ends the text")})
        .line({mn::CALL, sym(PRINT)})
        .line({mn::INC, op::IX})
        .line({mn::JR, sym(LOOP)})
        .label(DONE, {mn::RET})
        .line({})
        .label(PRINT, {comment("Print the character in A through the ROM.")})
        .line({mn::PUSH, op::AF})
        .line({{0x8A}, hex(0x10)})
        .line({mn::POP, op::AF})
        .line({mn::RET})
        .line({})
        .label(MSG, {mn::DB, str("Hello, world!"), COMMA, dec(13), COMMA, dec(0)})
        .label(SIZE, {mn::EQU, op::HERE, MINUS, sym(MSG)})
        .label(TABLE, {mn::DW, sym(START), COMMA, sym(LOOP), COMMA, hex(0xFFFF)})
        .line({mn::DW, bin(0x0100), COMMA, dec(2), TIMES, dec(3), PLUS, dec(1000), DIVIDE, dec(10)})
        .line({mn::DB, bin(1), COMMA, hex(2), COMMA, sym(SIZE), op::MOD, dec(256)})
        .line({mn::DS, dec(256)})
        .line({mn::END})
        .end_of_lines()
        .symbol("START")
        .symbol("LOOP")
        .symbol("DONE")
        .symbol("PRINT")
        .symbol("MSG")
        .symbol("SCREEN")
        .symbol("TABLE")
        .symbol("SIZE")
        .file();
}

namespace {

// CLS, PRINT and TITLE are used here but have no label line; the included files define them. The
// two INCLUDE lines spell their files differently from disk_files, one with a drive prefix and one
// in lower case. They stand after RET, so the main code does not run on into the included
// routines.
bytes disk_main() {
    enum : unsigned { START, CLS, PRINT, TITLE };
    return source_file()
        .line({comment("The disk's program: clear the screen, then print the title.")})
        .line({mn::ORG, hex(0x8000)})
        .label(START, {mn::CALL, sym(CLS)})
        .line({mn::LD, op::HL, COMMA, sym(TITLE)})
        .line({mn::CALL, sym(PRINT)})
        .line({mn::RET})
        .line({mn::INCLUDE, str("A:SCREEN.QM")})
        .line({mn::INCLUDE, str("text.qm")})
        .line({mn::END})
        .end_of_lines()
        .symbol("START")
        .symbol("CLS")
        .symbol("PRINT")
        .symbol("TITLE")
        .file();
}

// Numbers belong to one file's table: 0 is SCREEN here but START in disk_main, so only the name
// ties a symbol to its use in another file.
bytes disk_screen() {
    enum : unsigned { SCREEN, CLS };
    return source_file()
        .line({comment("Fill the screen with stripes.")})
        .label(SCREEN, {mn::EQU, hex(0x4000)})
        .label(CLS, {mn::LD, op::HL, COMMA, sym(SCREEN)})
        .line({mn::LD, op::DE, COMMA, sym(SCREEN), PLUS, dec(1)})
        .line({mn::LD, op::BC, COMMA, dec(6143)})
        .line({mn::LD, LPAREN, op::HL, RPAREN, COMMA, bin(0xAA)})
        .line({mn::LDIR})
        .line({mn::RET})
        .end_of_lines()
        .symbol("SCREEN")
        .symbol("CLS")
        .file();
}

// The loop ends at RET Z, once AND A has found the zero that closes TITLE. PRINT is 0 in this
// table and 2 in disk_main's.
bytes disk_text() {
    enum : unsigned { PRINT, TITLE };
    return source_file()
        .line({comment("Print the text at HL, which a zero ends, through the ROM.")})
        .label(PRINT, {mn::LD, op::A, COMMA, LPAREN, op::HL, RPAREN})
        .line({mn::AND, op::A})
        .line({mn::RET, op::Z})
        .line({mn::RST, hex(0x10)})
        .line({mn::INC, op::HL})
        .line({mn::JR, sym(PRINT)})
        .label(TITLE, {mn::DB, str("Hello from the disk!"), COMMA, dec(13), COMMA, dec(0)})
        .end_of_lines()
        .symbol("PRINT")
        .symbol("TITLE")
        .file();
}

/* The disk ended four bytes into the name BORDER. */
bytes disk_cut_short() {
    enum : unsigned { BORDER };
    bytes file = source_file()
                     .label(BORDER, {mn::EQU, hex(0xFE)})
                     .line({mn::LD, op::A, COMMA, dec(2)})
                     .line({mn::OUT, LPAREN, sym(BORDER), RPAREN, COMMA, op::A})
                     .line({mn::RET})
                     .end_of_lines()
                     .symbol("BORDER")
                     .file();
    // symbol pads the entry to eight bytes, BORDER and two zeros, so dropping four leaves BORD
    // with no zero after it. The lines and their end mark stay whole.
    file.erase(file.end() - 4, file.end());
    return file;
}

} // namespace

// The notes are plain text and begin with "S", where the files from source_file begin with the
// byte FD.
std::vector<disk_file> disk_files() {
    return {
        {"MAIN.QM", disk_main()},
        {"SCREEN.QM", disk_screen()},
        {"TEXT.QM", disk_text()},
        {"BORDER.QM", disk_cut_short()},
        {"NOTES.TXT", text("Side A holds the game: MAIN.QM includes SCREEN.QM and TEXT.QM.\n")},
    };
}

} // namespace fx
