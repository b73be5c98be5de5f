#include "listing/listing.h"

#include "format/statement.h"
#include "format/stream.h"
#include "format/tokens.h"

namespace {

void write_number_token(const token &t, sink to) {
    write_number(t.code, static_cast<std::uint16_t>(t.value), to.out);
}

/* Writes the token's bytes, as much of them as the image holds. */
void write_text(const record_reader &r, const token &t, sink to) {
    std::size_t count = 0;
    const unsigned char *bytes = span_at(r.image, t.text, t.text_end, &count);
    put_file_bytes(bytes, count, to);
}

void write_comment(const record_reader &r, const token &t, sink to) {
    if (tab_before_comment(r))
        put_char('\t', to.out);
    put_text("; ", to.out);
    write_text(r, t, to);
}

void write_operator(const token &t, sink to) {
    put_char(operator_char(t.code), to.out);
}

void write_string(const record_reader &r, const token &t, sink to) {
    put_char('"', to.out);
    write_text(r, t, to);
}

void write_mnemonic(const token &t, sink to) {
    put_text(mnemonic_text(t.code), to.out);
    put_char('\t', to.out);
}

void write_operand(const token &t, sink to) {
    put_text(operand_text(t.code), to.out);
}

void write_symbol(const record_reader &r, const token &t, sink to) {
    write_symbol_name(r.image, t.value, to);
}

/* The kinds in the order of their frequency; a byte that means nothing writes nothing. */
void write_token(const record_reader &r, const token &t, sink to) {
    switch (t.kind) {
    case token_kind::mnemonic:
        return write_mnemonic(t, to);
    case token_kind::operand:
        return write_operand(t, to);
    case token_kind::number:
        return write_number_token(t, to);
    case token_kind::operator_char:
        return write_operator(t, to);
    case token_kind::symbol:
        return write_symbol(r, t, to);
    case token_kind::comment:
        return write_comment(r, t, to);
    case token_kind::string:
        return write_string(r, t, to);
    case token_kind::nothing:
        return;
    }
}

} // namespace

void render_line(const source_image &image, std::size_t p, sink to) {
    /* Past the image's end, a record cut short reads as bytes that write nothing. */
    record_reader r = open_record(image, p);
    if (is_labelled(image, p)) {
        write_symbol_name(image, read_label(r), to);
        put_char(':', to.out);
    }
    if (tab_after_label(r))
        put_char('\t', to.out);
    while (r.q < r.end) {
        token t = read_token(r);
        write_token(r, t, to);
    }
    put_char('\n', to.out);
}

/*
 * The walk stops at the first failed write, so that nothing follows the gap.
 * It reads a copy of the image record, which no write to the stream can touch,
 * so its fields need not be read again after every write.
 */
void write_listing(const source_image &image, sink to) {
    const source_image copy = image;
    walk_records(copy, [&copy, to](std::size_t p) {
        render_line(copy, p, to);
        return !output_failed(to.out);
    });
}

/*
 * Once a write has failed, nothing more may reach the stream, so it is not
 * flushed then: what it holds stays a prefix of the listing.
 */
list_status list_file(const unsigned char *file, std::size_t size, sink to) {
    source_image image{};
    if (!image_of(file, size, &image))
        return list_status::not_qelmar2;
    write_listing(image, to);
    if (output_failed(to.out) || std::fflush(to.out) != 0)
        return list_status::output_failed;
    return list_status::listed;
}
