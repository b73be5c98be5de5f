#ifndef QM2TXT_TESTS_FIXTURE_H
#define QM2TXT_TESTS_FIXTURE_H

/*
 * Builds tokenised files for the tests the way the format reads: records of
 * named tokens, labels, an end marker and symbol entries.
 */

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "listing/listing.h"

namespace fx {

using bytes = std::vector<unsigned char>;

bytes join(std::initializer_list<bytes> parts);
bytes value16(unsigned value);

inline bytes dec(unsigned v) {
    return join({{0xE0}, value16(v)});
}
inline bytes hex(unsigned v) {
    return join({{0xE1}, value16(v)});
}
inline bytes bin(unsigned v) {
    return join({{0xE2}, value16(v)});
}
/* A number token of the value in a base by its index: 0 decimal, 1 hex, 2 binary. */
inline bytes number_in_base(unsigned base, unsigned v) {
    return base == 0 ? dec(v) : base == 1 ? hex(v) : bin(v);
}
inline bytes sym(unsigned index) {
    return join({{0xC0}, value16(index)});
}
inline bytes text(const std::string &s) {
    return bytes(s.begin(), s.end());
}
inline bytes str(const std::string &s) {
    return join({{0x22}, text(s), {0x22}});
}
inline bytes unclosed_str(const std::string &s) {
    return join({{0x22}, text(s)});
}
inline bytes comment(const std::string &s) {
    return join({{0x01}, text(s)});
}

inline const bytes COMMA{0x02}, RPAREN{0x04}, LPAREN{0x06}, PLUS{0x08}, MINUS{0x0A}, TIMES{0x0C},
    DIVIDE{0x0E}, CARET{0x10};

/* Keywords as the first keyword of a statement; UNDEFINED is the table's own "???". */
namespace mn {
inline const bytes LD{0x80}, JR{0x81}, DJNZ{0x82}, CALL{0x83}, RET{0x84}, JP{0x85}, INC{0x86},
    DEC{0x87}, PUSH{0x88}, POP{0x89}, RST{0x8A}, IN{0x8B}, OUT{0x8C}, IM{0x8D}, EX{0x8E}, ADD{0x8F},
    ADC{0x90}, SUB{0x91}, SBC{0x92}, AND{0x93}, XOR{0x94}, OR{0x95}, CP{0x96}, RLC{0x97}, RRC{0x98},
    RL{0x99}, RR{0x9A}, SLA{0x9B}, SRA{0x9C}, UNDEFINED{0x9D}, SRL{0x9E}, BIT{0x9F}, RES{0xA0},
    SET{0xA1}, CPD{0xA2}, CPDR{0xA3}, CPI{0xA4}, CPIR{0xA5}, IND{0xA6}, INDR{0xA7}, INI{0xA8},
    INIR{0xA9}, LDD{0xAA}, LDDR{0xAB}, LDI{0xAC}, LDIR{0xAD}, OUTD{0xAE}, OTDR{0xAF}, OUTI{0xB0},
    OTIR{0xB1}, NEG{0xB2}, RETI{0xB3}, RETN{0xB4}, RLD{0xB5}, RRD{0xB6}, CCF{0xB7}, CPL{0xB8},
    DAA{0xB9}, DI{0xBA}, EI{0xBB}, EXX{0xBC}, HALT{0xBD}, NOP{0xBE}, RLA{0xBF}, RLCA{0xC0},
    RRA{0xC1}, RRCA{0xC2}, SCF{0xC3}, ORG{0xC4}, EQU{0xC5}, END{0xC6}, DB{0xC7}, DW{0xC8}, DS{0xC9},
    DM{0xCA}, DEFB{0xCB}, DEFW{0xCC}, DEFS{0xCD}, DEFM{0xCE}, GLOBAL{0xCF}, INCLUDE{0xD0};
}

/* Keywords in operand position: CY is the condition C, HERE the location counter "$". */
namespace op {
inline const bytes A{0x80}, B{0x81}, C{0x82}, D{0x83}, E{0x84}, H{0x85}, L{0x86}, I{0x87}, R{0x88},
    BC{0x89}, DE{0x8A}, HL{0x8B}, SP{0x8C}, IX{0x8D}, IY{0x8E}, AF{0x8F}, NZ{0x90}, Z{0x91},
    NC{0x92}, CY{0x93}, PO{0x94}, PE{0x95}, P{0x96}, M{0x97}, HERE{0x98}, AND{0x99}, XOR{0x9A},
    OR{0x9B}, MOD{0x9C};
}

class source_file {
  public:
    /* An unlabelled record holding the tokens. */
    source_file &line(std::initializer_list<bytes> tokens);
    /* A record labelled with symbol `index`. */
    source_file &label(unsigned index, std::initializer_list<bytes> tokens);
    /* Bytes appended as they stand, for records the builder would not make. */
    source_file &raw(const bytes &b);
    source_file &end_of_lines();
    /* A symbol entry: the name's bytes padded with zeros to eight. */
    source_file &symbol(const std::string &name);

    bytes file() const;
    bytes image() const { return body_; }

  private:
    source_file &record(unsigned flag, const bytes &rest);
    bytes body_;
};

/* Writes the bytes to a new file at the path; says why on standard error if it cannot. */
bool write_file(const std::string &path, const bytes &content);

/* What the writer writes to the stream it is given, captured in memory. */
std::string written_by(const std::function<void(std::FILE *)> &writer);

/*
 * The byte that list_image keeps just past the file's end, where no read may
 * reach: as text it is 0x80, as a token the keyword LD or A.
 */
constexpr unsigned char PAST_THE_END = 0x80;

/* The listing of an image, written by the library into memory. */
std::string list_image(const bytes &image, byte_form form = byte_form::exact);
inline std::string list(const source_file &f, byte_form form = byte_form::exact) {
    return list_image(f.image(), form);
}

} // namespace fx

#endif
