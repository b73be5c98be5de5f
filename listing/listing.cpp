#include "listing/listing.h"

#include "format/tokens.h"

namespace {

/* The state of one record while its tokens are written. */
struct line_cursor {
    const source_image &image;
    std::size_t q;
    std::size_t end;
    bool mnemonic_pending;
    std::FILE *out;
};

void write_text(const char *text, std::FILE *out) {
    std::fputs(text, out);
}

void write_number_token(line_cursor &c, unsigned token) {
    write_number(token, read_u16(c.image, c.q), c.out);
    c.q += 2;
}

void write_comment(line_cursor &c) {
    if (!c.mnemonic_pending)
        std::putc('\t', c.out);
    write_text("; ", c.out);
    for (; c.q < c.end; ++c.q)
        std::putc(static_cast<int>(byte_at(c.image, c.q)), c.out);
}

void write_string(line_cursor &c) {
    std::putc('"', c.out);
    while (c.q < c.end) {
        unsigned b = byte_at(c.image, c.q++);
        std::putc(static_cast<int>(b), c.out);
        if (b == TOK_STRING)
            return;
    }
}

void write_keyword(line_cursor &c, unsigned token) {
    if (c.mnemonic_pending) {
        write_text(mnemonic_text(token), c.out);
        std::putc('\t', c.out);
        c.mnemonic_pending = false;
    } else if (token == TOK_SYMBOL) {
        write_symbol_name(c.image, read_u16(c.image, c.q), c.out);
        c.q += 2;
    } else {
        write_text(operand_text(token), c.out);
    }
}

bool is_number(unsigned token) {
    return token >= TOK_DECIMAL && token <= TOK_BINARY;
}

bool is_operator(unsigned token) {
    return token >= TOK_OPERATOR_FIRST && token <= TOK_OPERATOR_LAST;
}

/* Bytes below 0x80 that are not listed here mean nothing and write nothing. */
void write_token(line_cursor &c, unsigned token) {
    if (is_number(token))
        write_number_token(c, token);
    else if (token >= TOK_KEYWORD_FIRST)
        write_keyword(c, token);
    else if (is_operator(token))
        std::putc(operator_char(token), c.out);
    else if (token == TOK_COMMENT)
        write_comment(c);
    else if (token == TOK_STRING)
        write_string(c);
}

void write_label_field(line_cursor &c) {
    write_symbol_name(c.image, read_u16(c.image, c.q), c.out);
    std::putc(':', c.out);
    c.q += 2;
}

} // namespace

void render_line(const source_image &image, std::size_t p, std::FILE *out) {
    unsigned length_byte = byte_at(image, p);
    std::size_t end = p + record_size(length_byte);
    /* A record cut short by the end of the file is listed as far as it goes. */
    if (end > image.length)
        end = image.length;
    line_cursor c{image, p + 1, end, true, out};
    if (length_byte & LABEL_FLAG)
        write_label_field(c);
    if (byte_at(image, c.q) != TOK_COMMENT || c.q >= c.end)
        std::putc('\t', out);
    while (c.q < c.end)
        write_token(c, byte_at(image, c.q++));
    std::putc('\n', out);
}

void write_listing(const source_image &image, std::FILE *out) {
    std::size_t p = 0;
    while (p < image.length && byte_at(image, p) != END_OF_LINES) {
        render_line(image, p, out);
        p += record_size(byte_at(image, p));
    }
}
