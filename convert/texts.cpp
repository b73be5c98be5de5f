#include "convert/texts.h"

#include "format/stream.h"

namespace {

/*
 * The keywords' texts with their lengths, measured once: a mnemonic is on
 * most lines and a register in most operands, so no text is measured again
 * as it is written.
 */
struct keyword_texts {
    std::string_view mnemonic[256];
    std::string_view operand[256];
};

keyword_texts measured_keywords() {
    keyword_texts k;
    for (unsigned code = 0; code < 256; ++code) {
        k.mnemonic[code] = mnemonic_text(code);
        k.operand[code] = operand_text(code);
    }
    return k;
}

const keyword_texts KEYWORDS = measured_keywords();

/* How many bytes from `from` on no terminal acts on, eight at a time where it can. */
std::size_t plain_run(const char *bytes, std::size_t from, std::size_t count) {
    std::size_t plain = from;
    while (plain + 8 <= count && !holds_acting_byte(bytes + plain))
        plain += 8;
    while (plain < count && !acts_on_terminal(static_cast<unsigned char>(bytes[plain])))
        ++plain;
    return plain;
}

} // namespace

std::string_view mnemonic_view(unsigned code) {
    return code < 256 ? KEYWORDS.mnemonic[code] : std::string_view(UNDEFINED_KEYWORD);
}

std::string_view operand_view(unsigned code) {
    return code < 256 ? KEYWORDS.operand[code] : std::string_view(UNDEFINED_KEYWORD);
}

std::string hex_byte(unsigned c) {
    return std::string("0x") + HEX_DIGITS[c >> 4 & 0xF] + HEX_DIGITS[c & 0xF];
}

void append_shown(const char *bytes, std::size_t count, line_text &out) {
    for (std::size_t i = 0; i < count;) {
        const std::size_t plain = plain_run(bytes, i, count);
        append(out, bytes + i, plain - i);
        if (plain < count)
            visible_char(static_cast<unsigned char>(bytes[plain]),
                         [&out](unsigned b) { out += static_cast<char>(b); });
        i = plain + 1;
    }
}

std::string shown(std::string_view bytes) {
    line_text text;
    append_shown(bytes.data(), bytes.size(), text);
    return std::string(text_of(text));
}

std::string quoted(std::string_view chars) {
    std::string text = "\"";
    text += chars;
    text += '"';
    return text;
}

bool is_plain(unsigned c) {
    return c >= 0x20 && c <= 0x7E && c != '\\';
}

std::string_view string_chars(line &l, const token &s) {
    std::size_t count = 0;
    const unsigned char *bytes = span_at(l.image, s.text, s.text_end, &count);
    std::string_view chars(reinterpret_cast<const char *>(bytes), count);
    if (!chars.empty() && static_cast<unsigned char>(chars.back()) == TOK_STRING)
        chars.remove_suffix(1);
    else
        warn(l, "the string ", shown(quoted(chars).substr(0, chars.size() + 1)),
             " has no closing quote in the file: closed at the line's end");
    return chars;
}

/*
 * In DB, DEFB, DM and DEFM a string is written in quotes where its bytes are
 * plain characters and as numbers elsewhere: the assemblers read a backslash
 * as an escape or not, end the line at a line feed, and change or refuse CR
 * and NUL, but all take "A",92,"nB" as 41 5C 6E 42.
 */
void append_data_string(std::string_view chars, line_text &out) {
    bool first = true;
    auto separate = [&first, &out]() {
        if (!first)
            out += ',';
        first = false;
    };
    /* The run of plain characters from `run` on, in quotes. */
    std::size_t run = 0;
    auto quote_run = [&](std::size_t end) {
        separate();
        out += '"';
        out += chars.substr(run, end - run);
        out += '"';
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        if (is_plain(c))
            continue;
        if (i > run)
            quote_run(i);
        separate();
        append_part(out, c);
        run = i + 1;
    }
    if (chars.size() > run || first)
        quote_run(chars.size());
}

std::string value_string(line &l, std::string_view chars) {
    if (chars.size() == 1)
        return std::to_string(static_cast<unsigned char>(chars[0]));
    /* pasmo and z80asm refuse "AB" as a value, and the file does not say its bytes' order. */
    refuse(l, "the string ", shown(quoted(chars)),
           " stands for a value, which only a string of one character can do");
    for (unsigned char c : chars)
        if (!is_plain(c))
            refuse(l, "the string ", shown(quoted(chars)), " holds ", hex_byte(c),
                   ", which no string outside DB, DEFB, DM and DEFM can hold in ", l.t.name);
    return quoted(chars);
}
