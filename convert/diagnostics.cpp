/*
 * Keeps each message as a record that points into one shared text buffer, then turns records into
 * output lines. The caller appends a message's text first; keep_message then closes it with a
 * record or cuts it off again. hand_over passes a block's records to the receiver as views into
 * that buffer, then both are reused for the next block.
 */
#include "convert/diagnostics.h"

#include "convert/line.h"

void keep_message(line &l, diagnostic_kind kind, std::size_t from) {
    line_messages &m = l.messages;
    /* No assembler reads a line after END: what it cannot write stops none of them. */
    if (kind == diagnostic_kind::error && is_after_end(*l.symbols.facts, l.number)) {
        kind = diagnostic_kind::warning;
        m.text += "; the line stands after END, which no assembler reads past";
    }
    const message_record written{l.number, kind, from, m.text.size};
    // Only this line's messages are compared, and by text alone, so different lines may say the
    // same. A repeat is undone by cutting the buffer back to `from`, which also removes any END
    // suffix added above.
    for (std::size_t i = l.first_message; i < m.records.size(); ++i)
        if (text_of(m, m.records[i]) == text_of(m, written)) {
            m.text.size = from;
            return;
        }
    m.records.push_back(written);
}

std::vector<finding> findings_of(const line_messages &m, std::size_t first) {
    std::vector<finding> findings;
    for (std::size_t i = first; i < m.records.size(); ++i)
        findings.push_back(finding{m.records[i].kind == diagnostic_kind::error,
                                   std::string(text_of(m, m.records[i]))});
    return findings;
}

bool hand_over(line_messages &m, diagnostics &d, std::vector<diagnostic> &records) {
    if (m.records.empty())
        return true;
    records.clear();
    for (const message_record &r : m.records)
        records.push_back(diagnostic{d.file_name, r.line, r.kind, text_of(m, r)});
    // Only the size is reset: the views in `records` still point at bytes that stay in place until
    // the next append, so the receiver must run before anything more is said.
    m.records.clear();
    m.text.size = 0;
    return d.receive(d.receiver, records.data(), records.size());
}

const char *kind_name(diagnostic_kind kind) {
    return kind == diagnostic_kind::error ? "error" : "warning";
}

std::size_t append_diagnostic(const diagnostic &d, line_text &out) {
    out += d.file;
    out += ':';
    append_part(out, static_cast<long long>(d.line));
    out += ": ";
    const std::size_t kind_at = out.size;
    out += kind_name(d.kind);
    out += ": ";
    out += d.text;
    out += '\n';
    return kind_at;
}

namespace {

/* The bytes of a record beside its file's name and its text: the line, the kind, the marks. */
constexpr std::size_t RECORD_FRAME = 40;

/* The records, formatted in a buffer made large enough for all of them at once. */
line_text formatted(const diagnostic *records, std::size_t count) {
    line_text text;
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i)
        size += records[i].file.size() + records[i].text.size() + RECORD_FRAME;
    // The marks take 6 bytes and "warning" 7, which leaves 27 of the 40 for the line number, more
    // than a long long can need.
    grow(text, size);
    for (std::size_t i = 0; i < count; ++i)
        append_diagnostic(records[i], text);
    return text;
}

} // namespace

bool write_diagnostics(void *receiver, const diagnostic *records, std::size_t count) {
    const line_text text = formatted(records, count);
    std::fwrite(text.bytes.data(), 1, text.size, static_cast<std::FILE *>(receiver));
    return true;
}

bool append_diagnostics(void *receiver, const diagnostic *records, std::size_t count) {
    *static_cast<std::string *>(receiver) += text_of(formatted(records, count));
    return true;
}
