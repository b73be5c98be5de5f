#ifndef QM2TXT_FORMAT_STATEMENT_H
#define QM2TXT_FORMAT_STATEMENT_H

/*
 * The one walk over a record's tokens, which the listing and the conversion
 * for other assemblers both read: each call decodes the token at the read
 * position, takes its operand bytes, and applies the position rule.
 */

#include <cstddef>
#include <cstring>

#include "format/image.h"
#include "format/tokens.h"

enum class token_kind : unsigned char {
    nothing,       /* a byte that means nothing: 0x00 and 0x12-0x7F but the quote */
    number,        /* value is the number; code is its base's token */
    comment,       /* the text runs to the record's end */
    operator_char, /* code is one of the operator tokens */
    string,        /* the text runs up to and including the closing quote, if any */
    mnemonic,      /* the statement's first keyword */
    operand,       /* a later keyword, other than a symbol */
    symbol,        /* value is the symbol's index */
};

struct token {
    token_kind kind;
    unsigned code;
    unsigned value;
    /* A comment's or a string's bytes, from `text` up to `text_end`, perhaps past the image. */
    std::size_t text;
    std::size_t text_end;
};

/*
 * Copies a token field by field: a token just read is written so, and a copy
 * of the whole in wider moves would wait for those writes.
 */
inline void copy_token(token &to, const token &k) {
    to.kind = k.kind;
    to.code = k.code;
    to.value = k.value;
    to.text = k.text;
    to.text_end = k.text_end;
}

/* The read position in one record, and whether its mnemonic is still to come. */
struct record_reader {
    const source_image &image;
    std::size_t q;
    std::size_t end;
    bool mnemonic_pending;
};

inline record_reader open_record(const source_image &image, std::size_t p) {
    return record_reader{image, p + 1, p + record_size(byte_at(image, p)), true};
}

inline bool is_labelled(const source_image &image, std::size_t p) {
    return (byte_at(image, p) & LABEL_FLAG) != 0;
}

inline unsigned read_label(record_reader &r) {
    unsigned index = read_u16(r.image, r.q);
    r.q += 2;
    return index;
}

/*
 * The layout's two tabs.  A statement that is only a comment starts right
 * after the label field; every other one, an empty one too, after a tab.  A
 * comment takes a tab before it once the mnemonic has been written.
 */
inline bool tab_after_label(const record_reader &r) {
    return !(r.q < r.end && byte_at(r.image, r.q) == TOK_COMMENT);
}

inline bool tab_before_comment(const record_reader &r) {
    return !r.mnemonic_pending;
}

inline bool is_number_token(unsigned code) {
    return code >= TOK_DECIMAL && code <= TOK_BINARY;
}

inline bool is_operator_token(unsigned code) {
    return code >= TOK_OPERATOR_FIRST && code <= TOK_OPERATOR_LAST;
}

/* Where the string that starts at `from` ends: past its closing quote, or at the record's end. */
inline std::size_t string_end(const record_reader &r, std::size_t from) {
    std::size_t count = 0;
    const unsigned char *text = span_at(r.image, from, r.end, &count);
    const auto *quote = static_cast<const unsigned char *>(std::memchr(text, TOK_STRING, count));
    return quote != nullptr ? from + static_cast<std::size_t>(quote - text) + 1 : r.end;
}

inline token read_keyword(record_reader &r, unsigned code) {
    if (r.mnemonic_pending) {
        r.mnemonic_pending = false;
        return token{token_kind::mnemonic, code, 0, 0, 0};
    }
    if (code != TOK_SYMBOL)
        return token{token_kind::operand, code, 0, 0, 0};
    unsigned index = read_u16(r.image, r.q);
    r.q += 2;
    return token{token_kind::symbol, code, index, 0, 0};
}

/* Reads the token at the read position, which must lie before the record's end. */
inline token read_token(record_reader &r) {
    unsigned code = byte_at(r.image, r.q++);
    if (is_number_token(code)) {
        unsigned value = read_u16(r.image, r.q);
        r.q += 2;
        return token{token_kind::number, code, value, 0, 0};
    }
    if (code >= TOK_KEYWORD_FIRST)
        return read_keyword(r, code);
    if (is_operator_token(code))
        return token{token_kind::operator_char, code, 0, 0, 0};
    std::size_t from = r.q;
    if (code == TOK_COMMENT) {
        r.q = r.end;
        return token{token_kind::comment, code, 0, from, r.end};
    }
    if (code == TOK_STRING) {
        r.q = string_end(r, from);
        return token{token_kind::string, code, 0, from, r.q};
    }
    return token{token_kind::nothing, code, 0, 0, 0};
}

#endif
