#include "listing/listing.h"

#include <cstring>

#include "format/stream.h"
#include "format/tokens.h"

namespace {

/* The state of one record while its tokens are written. */
struct line_cursor {
    const source_image &image;
    std::size_t q;
    std::size_t end;
    bool mnemonic_pending;
    byte_form form;
    std::FILE *out;
};

/* Writes the record's bytes from the read position up to `to`, unchanged. */
void write_span(line_cursor &c, std::size_t to) {
    std::size_t count = 0;
    const unsigned char *bytes = span_at(c.image, c.q, to, &count);
    put_file_bytes(bytes, count, c.form, c.out);
    c.q = to;
}

void write_number_token(line_cursor &c, unsigned token) {
    write_number(token, read_u16(c.image, c.q), c.out);
    c.q += 2;
}

void write_comment(line_cursor &c) {
    if (!c.mnemonic_pending)
        put_char('\t', c.out);
    put_text("; ", c.out);
    write_span(c, c.end);
}

/* The string's bytes run up to and including the closing quote, if the record has one. */
void write_string(line_cursor &c) {
    std::size_t count = 0;
    const unsigned char *text = span_at(c.image, c.q, c.end, &count);
    const auto *quote = static_cast<const unsigned char *>(std::memchr(text, TOK_STRING, count));
    put_char('"', c.out);
    write_span(c, quote != nullptr ? c.q + (quote - text) + 1 : c.end);
}

void write_keyword(line_cursor &c, unsigned token) {
    if (c.mnemonic_pending) {
        put_text(mnemonic_text(token), c.out);
        put_char('\t', c.out);
        c.mnemonic_pending = false;
    } else if (token == TOK_SYMBOL) {
        write_symbol_name(c.image, read_u16(c.image, c.q), c.form, c.out);
        c.q += 2;
    } else {
        put_text(operand_text(token), c.out);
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
        put_char(operator_char(token), c.out);
    else if (token == TOK_COMMENT)
        write_comment(c);
    else if (token == TOK_STRING)
        write_string(c);
}

void write_label_field(line_cursor &c) {
    write_symbol_name(c.image, read_u16(c.image, c.q), c.form, c.out);
    put_char(':', c.out);
    c.q += 2;
}

} // namespace

void render_line(const source_image &image, std::size_t p, byte_form form, std::FILE *out) {
    unsigned length_byte = byte_at(image, p);
    /* Past the image's end, a record cut short reads as bytes that write nothing. */
    line_cursor c{image, p + 1, p + record_size(length_byte), true, form, out};
    if (length_byte & LABEL_FLAG)
        write_label_field(c);
    if (byte_at(c.image, c.q) != TOK_COMMENT || c.q >= c.end)
        put_char('\t', out);
    while (c.q < c.end)
        write_token(c, byte_at(c.image, c.q++));
    put_char('\n', out);
}

/*
 * The walk stops at the first failed write, so that nothing follows the gap.
 * It reads a copy of the image record, which no write to the stream can touch,
 * so its fields need not be read again after every write.
 */
void write_listing(const source_image &image, byte_form form, std::FILE *out) {
    const source_image copy = image;
    for (std::size_t p = 0; p < copy.length; p += record_size(byte_at(copy, p))) {
        if (byte_at(copy, p) == END_OF_LINES)
            return;
        render_line(copy, p, form, out);
        if (output_failed(out))
            return;
    }
}

/*
 * Once a write has failed, nothing more may reach the stream, so it is not
 * flushed then: what it holds stays a prefix of the listing.
 */
list_status list_file(const unsigned char *file, std::size_t size, byte_form form, std::FILE *out) {
    if (size == 0 || file[0] != FILE_MAGIC)
        return list_status::not_qelmar2;
    source_image image{file + 1, size - 1, 0};
    image.symbol_table = find_symbol_table(image);
    write_listing(image, form, out);
    if (output_failed(out) || std::fflush(out) != 0)
        return list_status::output_failed;
    return list_status::listed;
}
