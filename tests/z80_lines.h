#ifndef QM2TXT_TESTS_Z80_LINES_H
#define QM2TXT_TESTS_Z80_LINES_H

/*
 * Tokenised files written as assembler lines, for the tests of the Z80's
 * code: each line's words become the fixture builder's tokens.  A line is
 * [NAME:] MNEMONIC [OPERANDS]; numbers are decimal, $hex or %binary; "x" is a
 * string; $ alone is the location counter; a word that is no keyword of the
 * operand table is a symbol, numbered in the order of first use; C as the
 * first operand of JP, JR, CALL or RET is the condition.
 */

#include <string>
#include <vector>

#include "fixture.h"
#include "z80/program.h"

namespace z80_lines {

class program {
  public:
    program &line(const std::string &text);
    program &lines(const std::vector<std::string> &texts);
    /* The whole file: the magic byte, the records, the end marker and the symbols. */
    fx::bytes file() const;

  private:
    unsigned symbol_index(const std::string &name);
    fx::bytes statement(const std::string &text, std::size_t from);
    fx::source_file records_;
    std::vector<std::string> names_;
};

/* Bytes as "DD 7E 05". */
std::string hex_of(const unsigned char *bytes, std::size_t count);

/* The error in a few words, as the tests' tables give it. */
const char *error_name(assembly_error e);

} // namespace z80_lines

#endif
