/*
 * Turns assembler lines given as text into the bytes of a tokenised source file. program::line
 * splits off a label and passes the rest to statement, which looks up the mnemonic and then scans
 * the operands from left to right, one token at a time. A name that is no keyword becomes a symbol
 * numbered by its place in names_, and the finished lines gather in records_. file() puts the two
 * together, so the order of names_ must not change once a line has used it. The last two functions
 * write bytes and assembly errors as text.
 */
#include "z80_lines.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "format/tokens.h"

namespace z80_lines {

namespace {

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/* The keyword value of the text in the table, or 0. */
unsigned keyword_of(const char *const *table, std::size_t count, const std::string &word) {
    // The position in the table is the keyword's value less TOK_KEYWORD_FIRST, so the table's
    // order counts. The comparison is exact, case included.
    for (std::size_t k = 0; k < count; ++k)
        if (word == table[k])
            return static_cast<unsigned>(TOK_KEYWORD_FIRST + k);
    return 0;
}

unsigned number_of(const std::string &digits, int base) {
    std::size_t used = 0;
    unsigned long v = std::stoul(digits, &used, base);
    // stoul stops quietly at the first character it can't use, so the count of used ones is what
    // rejects "12AB", or "12" in base 2. The largest number taken is 65535.
    if (used != digits.size() || v > 0xFFFF)
        throw std::invalid_argument("no 16-bit number: " + digits);
    return static_cast<unsigned>(v);
}

// The mnemonics after which statement takes a bare C in the first operand for the condition and
// not for the register.
bool takes_condition(unsigned mnemonic) {
    return mnemonic == 0x81 || mnemonic == 0x83 || mnemonic == 0x84 || mnemonic == 0x85;
}

} // namespace

// Looking a name up also enters it when it is new, so the first use, as a label or in an operand,
// fixes its number.
unsigned program::symbol_index(const std::string &name) {
    for (std::size_t k = 0; k < names_.size(); ++k)
        if (names_[k] == name)
            return static_cast<unsigned>(k);
    names_.push_back(name);
    return static_cast<unsigned>(names_.size() - 1);
}

fx::bytes program::statement(const std::string &text, std::size_t i) {
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t end = text.find(' ', i);
    std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    unsigned mnemonic = keyword_of(mnemonic_table, MNEMONIC_COUNT, word);
    if (mnemonic == 0)
        throw std::invalid_argument("no mnemonic: " + text);
    fx::bytes out{static_cast<unsigned char>(mnemonic)};
    // Together with depth this tells a condition from a register: the C of "JP C,x" is in the
    // first operand and outside brackets. The first comma ends it for good.
    bool first_operand = true;
    int depth = 0;
    for (i = end == std::string::npos ? text.size() : end; i < text.size();) {
        const char c = text[i];
        // i is already past the character here, so the one-character tokens need no step of their
        // own; the longer ones move i on from there.
        const std::size_t start = i++;
        static const std::string operators = ",)(+-*/^";
        if (c == ' ') {
            continue;
        } else if (operators.find(c) != std::string::npos) {
            // The token follows from the place in operators: "," is 2, ")" is 4, "(" is 6 and so
            // on to "^" as 16. The order of that string must therefore stay.
            out.push_back(static_cast<unsigned char>(2 * (operators.find(c) + 1)));
            first_operand = first_operand && c != ',';
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"') {
            i = text.find('"', start + 1);
            out = fx::join({out, fx::str(text.substr(start + 1, i - start - 1))});
            ++i;
        } else if (c == '\'') {
            out.push_back(TOK_APOSTROPHE);
        } else if ((c == '$' || c == '%') && i < text.size() && std::isxdigit(text[i])) {
            // Hex digits are gathered after % as well, so that "%12" reaches number_of whole and
            // is refused there, not split into two tokens. A $ with no hex digit behind it, as in
            // "$+5", is the current address.
            while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
                ++i;
            unsigned v = number_of(text.substr(start + 1, i - start - 1), c == '$' ? 16 : 2);
            out = fx::join({out, c == '$' ? fx::hex(v) : fx::bin(v)});
        } else if (c == '$') {
            out.push_back(OP_HERE);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes letters too, so that "12H" is refused as one bad number and not read as 12 and
            // a name.
            while (i < text.size() && is_name_char(text[i]))
                ++i;
            out = fx::join({out, fx::dec(number_of(text.substr(start, i - start), 10))});
        } else if (is_name_char(c)) {
            while (i < text.size() && is_name_char(text[i]))
                ++i;
            std::string name = text.substr(start, i - start);
            unsigned keyword = keyword_of(operand_table, OPERAND_COUNT, name);
            // Replaces the value found in the operand table, which can't tell the two meanings of
            // C apart.
            if (name == "C" && first_operand && depth == 0 && takes_condition(mnemonic))
                keyword = 0x93;
            out = keyword != 0 ? fx::join({out, {static_cast<unsigned char>(keyword)}})
                               : fx::join({out, fx::sym(symbol_index(name))});
        } else {
            throw std::invalid_argument("no token for '" + std::string(1, c) + "' in " + text);
        }
    }
    return out;
}

program &program::line(const std::string &text) {
    std::size_t colon = text.find(':');
    // A colon ends a label only if name characters alone stand before it and no quote does, so the
    // one in DB "a:b" stays part of the string. Without a quote, find gives npos, which is greater
    // than any colon's position.
    bool labelled = colon != std::string::npos && colon > 0 && text.find('"') > colon;
    for (std::size_t k = 0; labelled && k < colon; ++k)
        labelled = is_name_char(text[k]);
    if (!labelled) {
        records_.line({statement(text, 0)});
        return *this;
    }
    // Runs before the statement is read, so a new label gets a lower number than new names in its
    // own operands.
    unsigned label = symbol_index(text.substr(0, colon));
    if (text.find_first_not_of(' ', colon + 1) == std::string::npos)
        records_.label(label, {});
    else
        records_.label(label, {statement(text, colon + 1)});
    return *this;
}

program &program::lines(const std::vector<std::string> &texts) {
    for (const std::string &t : texts)
        line(t);
    return *this;
}

fx::bytes program::file() const {
    // Works on a copy, so the end mark and the symbols don't get into records_, and more lines can
    // be added after a call.
    fx::source_file f = records_;
    f.end_of_lines();
    for (const std::string &name : names_)
        f.symbol(name);
    return f.file();
}

std::string hex_of(const unsigned char *bytes, std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k) {
        // Room for a space, two digits and the closing zero. The space goes before each byte but
        // the first, as in "CD 34 12".
        char b[4];
        std::snprintf(b, sizeof b, k == 0 ? "%02X" : " %02X", bytes[k]);
        out += b;
    }
    return out;
}

const char *error_name(assembly_error e) {
    // Indexed by the enumerator's value, so the names must keep the enum's order. The assertion
    // below catches a missing or extra name, not two that are swapped.
    static const char *const names[] = {"none",
                                        "no such instruction",
                                        "not an expression",
                                        "undefined symbol",
                                        "cycle",
                                        "unknown address",
                                        "division by zero",
                                        "string as value",
                                        "word range",
                                        "byte range",
                                        "displacement range",
                                        "jump range",
                                        "mode",
                                        "restart",
                                        "bit",
                                        "not zero",
                                        "EQU without a label",
                                        "defined twice",
                                        "include not found",
                                        "include cycle"};
    static_assert(std::size(names) == static_cast<std::size_t>(assembly_error::include_cycle) + 1,
                  "a name for each error");
    return names[static_cast<std::size_t>(e)];
}

} // namespace z80_lines
