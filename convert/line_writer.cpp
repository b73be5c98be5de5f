#include "convert/line_writer.h"

#include "convert/names.h"
#include "convert/statement.h"
#include "convert/texts.h"

namespace {

/* The line that first defined the label of the record at p, where an earlier record did. */
bool defined_before(std::size_t p, unsigned index, const file_symbols &symbols,
                    std::size_t *first_line) {
    const symbol_label &label = symbols.labels[index];
    if (label.name_at == p)
        return false;
    *first_line = label.name_line;
    return true;
}

bool has_error(const line &l) {
    return holds_error(l.messages, l.first_message);
}

void append_comment(const line &l, const statement &s, line_text &out) {
    out += l.scratch.meant.size != 0 ? " ; " : s.tab_before_comment ? "\t; " : "; ";
    std::size_t count = 0;
    const unsigned char *text = span_at(l.image, s.comment.text, s.comment.text_end, &count);
    append_shown(reinterpret_cast<const char *>(text), count, out);
}

/* Writes the line from `from` on as an .error line's comment, as a terminal may show it. */
void write_as_error(line &l, std::size_t from, line_text &out) {
    line_text &text = l.scratch.error_comment;
    text.size = 0;
    append_shown(out.bytes.data() + from, out.size - from, text);
    out.size = from;
    out += ".error\t; ";
    out += text_of(text);
}

} // namespace

void append_line(line &l, line_text &out) {
    record_reader r = open_record(l.image, l.at);
    /* A record that the end of the file cuts short is read as far as it goes, and is no line. */
    const bool cut_short = r.end > l.image.length;
    if (cut_short)
        r.end = l.image.length;
    const std::size_t start = out.size;
    const bool labelled = is_labelled(l.image, l.at);
    const unsigned index = labelled ? read_label(r) : 0;
    if (labelled) {
        append_symbol_text(l, index, out);
        out += ':';
    }
    const std::size_t label_end = out.size - labelled;
    if (tab_after_label(r))
        out += '\t';
    statement &s = l.scratch.read;
    l.scratch.meant.size = 0;
    read_statement(r, l, s);
    const std::size_t body = out.size;
    append_before(l, s, out);
    if (s.has_mnemonic)
        append_statement(l, s, out);
    if (l.scratch.meant.size != 0) {
        out += "\t; ";
        out += text_of(l.scratch.meant);
    }
    if (s.has_comment)
        append_comment(l, s, out);
    std::size_t first_line = 0;
    /* A label after END defines nothing, in the run and in every assembler. */
    const bool again = labelled && !is_after_end(*l.symbols.facts, l.number) &&
                       defined_before(l.at, index, l.symbols, &first_line);
    if (cut_short)
        refuse(l, "the line is cut short by the end of the file: its record holds ",
               static_cast<long long>(record_size(byte_at(l.image, l.at)) - 1), " bytes, of which ",
               static_cast<long long>(r.end - l.at - 1), " are in the file");
    if (again)
        refuse(l, "the label ", text_of(out, start).substr(0, label_end - start),
               " is defined again: line ", static_cast<long long>(first_line), " defined it first");
    else if (labelled && is_defined_twice(*l.symbols.facts, l.number))
        refuse(l, "the label ", text_of(out, start).substr(0, label_end - start),
               " is defined again: another file of the run defined it first");
    /*
     * A line that cannot be written stops the assembler, with the line kept in
     * a comment; its label stays, for the lines that use it, unless it is the
     * label that is defined again.
     */
    if (again || has_error(l))
        write_as_error(l, again ? start : body, out);
}

std::string convert_line(const source_image &image, std::size_t p, const target &t,
                         std::vector<finding> &findings, const file_symbols &symbols) {
    line_text out;
    line_messages messages;
    line_scratch scratch;
    line l{image, t, messages, scratch, symbols, p, 0, 0, 0};
    append_line(l, out);
    for (finding &f : findings_of(messages))
        findings.push_back(std::move(f));
    return std::string(text_of(out));
}
