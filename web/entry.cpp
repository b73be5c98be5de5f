/*
 * The WebAssembly entry of the page and the npm package: lists or converts a
 * file that JavaScript copied into the module's memory, through the same core
 * functions as the programs, into buffers that JavaScript then reads.
 */

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "convert/convert.h"
#include "disk/batch.h"
#include "listing/listing.h"
#include "messages/messages.h"
#include "web/entry.h"

namespace entry {

/*
 * What a stream wrote, in memory.  The C library's own memory stream cannot
 * be used: musl's reports a write that found no memory as a short write
 * without marking the stream, and its flush then succeeds, so a listing cut
 * short would look complete.  This one fails the write, which marks the
 * stream, and the core sees the failure as it would on a full disk.
 */
struct growing_buffer {
    char *data;
    std::size_t size;
    std::size_t capacity;
    /* At most this many bytes are kept, when not 0; the stream fails past them. */
    std::size_t limit;
    bool cut;
    /* The line ends written, which the page shows as the listing's or the source's lines. */
    std::size_t lines;
};

/* The listing or the source, and the lines that qm2asm names, as FILE:LINE: message. */
growing_buffer outputs[2];

void release(growing_buffer &b) {
    std::free(b.data);
    b = growing_buffer{};
}

bool grow(growing_buffer &b, std::size_t more) {
    if (more > SIZE_MAX - b.size)
        return false;
    const std::size_t needed = b.size + more;
    std::size_t wanted = std::max(needed, b.capacity <= SIZE_MAX / 2 ? 2 * b.capacity : SIZE_MAX);
    char *grown = static_cast<char *>(std::realloc(b.data, wanted));
    if (grown == nullptr && wanted > needed)
        grown = static_cast<char *>(std::realloc(b.data, wanted = needed));
    if (grown == nullptr)
        return false;
    b.data = grown;
    b.capacity = wanted;
    return true;
}

/*
 * Eight bytes at a time, then one by one: memchr's call for every line costs
 * more.  A byte of x is 0 exactly where its high bit stays clear in
 * (x & 0x7F..) + 0x7F.., or x, or 0x7F..; the line feeds are the bytes that
 * the XOR with 0x0A.. makes 0, and WebAssembly reads the first of them as
 * the word's lowest byte.
 */
constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7F, FEEDS = 0x0A0A0A0A0A0A0A0A;

std::uint64_t feeds_in(const char *bytes) {
    std::uint64_t x = 0;
    std::memcpy(&x, bytes, 8);
    x ^= FEEDS;
    return ~(((x & LOW7) + LOW7) | x | LOW7);
}

std::size_t line_ends(const char *bytes, std::size_t count) {
    std::size_t lines = 0, i = 0;
    for (; i + 8 <= count; i += 8)
        lines += static_cast<std::size_t>(__builtin_popcountll(feeds_in(bytes + i)));
    for (; i < count; ++i)
        lines += bytes[i] == '\n';
    return lines;
}

/* Keeps what fits under the limit; a write past it fails, which ends the listing there. */
ssize_t append(void *cookie, const char *bytes, std::size_t count) {
    growing_buffer &b = *static_cast<growing_buffer *>(cookie);
    std::size_t kept = count;
    if (b.limit != 0 && count > b.limit - b.size) {
        kept = b.limit - b.size;
        b.cut = true;
    }
    if (kept > b.capacity - b.size && !grow(b, kept))
        return -1;
    std::memcpy(b.data + b.size, bytes, kept);
    b.size += kept;
    /* Only the listing's or the source's lines are shown; the named lines are not counted. */
    if (&b == &outputs[0])
        b.lines += line_ends(bytes, kept);
    return kept == count ? static_cast<ssize_t>(count) : -1;
}

/*
 * A stream into the buffer, which starts at the size expected, so that a
 * listing of the usual size is never copied as it grows.
 */
std::FILE *open_buffer(growing_buffer &b, std::size_t expected, char *stream_buffer,
                       std::size_t stream_buffer_size, std::size_t limit = 0) {
    release(b);
    b.limit = limit;
    if (limit != 0)
        expected = std::min(expected, limit);
    b.data = static_cast<char *>(std::malloc(expected));
    b.capacity = b.data != nullptr ? expected : 0;
    std::FILE *out = fopencookie(&b, "w", cookie_io_functions_t{nullptr, append, nullptr, nullptr});
    if (out != nullptr)
        std::setvbuf(out, stream_buffer, _IOFBF, stream_buffer_size);
    return out;
}

/* A listing is about one and a half times its file; twice leaves room. */
std::size_t expected_listing(std::size_t size) {
    return size <= (SIZE_MAX - 4096) / 2 ? 2 * size + 4096 : size;
}

/* Whether the stream could be closed after all its writes went through. */
bool closed(std::FILE *out) {
    return std::fclose(out) == 0;
}

/*
 * What the conversion said of the lines, as records: each one's line, its
 * kind (0 a warning, 1 an error), and where it stands in the named lines'
 * bytes, which hold it as FILE:LINE: kind: message and a newline: the byte
 * past FILE, the first of its kind, and its newline.
 */
struct said_records {
    std::vector<std::uint32_t> lines, kinds, name_ends, starts, ends;
};

said_records named_records;
/* The records as JavaScript reads them, made when it asks: each of the five runs in turn. */
std::vector<std::uint32_t> said_index;
line_text named_text;

std::uint32_t at_said(std::size_t offset) {
    return static_cast<std::uint32_t>(outputs[1].size + offset);
}

/*
 * The record, its INCLUDE's advice said in the words of `advice` when that is
 * not empty; `reworded` holds the text while the record is used.
 */
diagnostic advised(const diagnostic &d, const std::string &advice, std::string &reworded) {
    const std::size_t length = std::strlen(INCLUDE_ADVICE);
    if (advice.empty() || d.text.size() < length ||
        d.text.substr(d.text.size() - length) != INCLUDE_ADVICE)
        return d;
    reworded.assign(d.text.data(), d.text.size() - length);
    reworded += advice;
    return diagnostic{d.file, d.line, d.kind, reworded};
}

/* Their text to the second output, their places to named_records. */
bool keep_records(void *receiver, const diagnostic *records, std::size_t count) {
    const std::string &advice = *static_cast<const std::string *>(receiver);
    std::string reworded;
    named_text.size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = named_text.size;
        const std::size_t kind_at =
            append_diagnostic(advised(records[i], advice, reworded), named_text);
        named_records.lines.push_back(static_cast<std::uint32_t>(records[i].line));
        named_records.kinds.push_back(records[i].kind == diagnostic_kind::error ? 1 : 0);
        named_records.name_ends.push_back(at_said(from + records[i].file.size()));
        named_records.starts.push_back(at_said(kind_at));
        named_records.ends.push_back(at_said(named_text.size - 1));
    }
    return append(&outputs[1], named_text.bytes.data(), named_text.size) ==
           static_cast<ssize_t>(named_text.size);
}

void release_records() {
    named_records = said_records{};
    std::vector<std::uint32_t>().swap(said_index);
    named_text = line_text{};
}

std::size_t index_said() {
    const said_records &r = named_records;
    said_index.clear();
    for (const std::vector<std::uint32_t> *run :
         {&r.lines, &r.kinds, &r.name_ends, &r.starts, &r.ends})
        said_index.insert(said_index.end(), run->begin(), run->end());
    return r.lines.size();
}

char listing_buffer[64 * 1024];

/* The lines of the last conversion that are errors, which decide its status as in qm2asm. */
std::size_t error_lines;

std::string run_advice;
const std::string no_advice;

/*
 * Converts into the two outputs, the source and the named lines, which name
 * the file as file_name, and counts the named lines and those with an error;
 * a failure to write either is output_failed.
 */
convert_status converted(const unsigned char *file, std::size_t size, const target &t,
                         const char *file_name, const include_names *includes,
                         std::size_t *lines_named, std::size_t *lines_with_errors = nullptr,
                         const std::string &advice = no_advice, const run_facts *facts = nullptr) {
    std::FILE *out =
        open_buffer(outputs[0], expected_listing(size), listing_buffer, sizeof listing_buffer);
    diagnostics d{file_name, keep_records, const_cast<std::string *>(&advice)};
    convert_status status = convert_status::output_failed;
    if (out != nullptr)
        status = convert_file(file, size, t, out, d, includes, facts);
    if (!(out != nullptr && closed(out)) && status != convert_status::not_qelmar2)
        status = convert_status::output_failed;
    *lines_named = d.lines_named;
    if (lines_with_errors != nullptr)
        *lines_with_errors = d.lines_with_errors;
    error_lines = d.lines_with_errors;
    return status;
}

/*
 * A run that converts many files into one folder, as qm2asm -d does: the
 * front end names the folder and the files, reads and writes them, and tells
 * the run what it could not read or write; the run decides the names, the
 * INCLUDEs, the summary and the status.
 */
batch run;
std::vector<std::string> run_inputs;
bool run_planned;
bool run_settled;
std::string run_text;
/* The whole run is assembled before its first file is converted. */
std::vector<std::vector<unsigned char>> run_bytes;
std::vector<run_facts> facts_of_run;
bool run_assembled;

batch &planned_run() {
    if (!run_planned) {
        run = name_batch(run.folder, run_inputs);
        run_planned = true;
        run_settled = false;
    }
    return run;
}

batch &settled_run() {
    batch &b = planned_run();
    if (!run_settled) {
        refuse_meeting_names(b);
        run_settled = true;
    }
    return b;
}

/* Each file's facts, the run assembled at the first file converted. */
const run_facts *facts_of_file(std::size_t i) {
    const batch &b = settled_run();
    if (!run_assembled) {
        const include_names includes = includes_of(b);
        std::vector<held_file> held;
        run_bytes.resize(b.files.size());
        for (std::size_t k = 0; k < b.files.size(); ++k) {
            const bool in_run = !b.files[k].refused && !b.files[k].skipped;
            held.push_back(held_file{run_bytes[k].data(), in_run ? run_bytes[k].size() : 0,
                                     b.files[k].written});
        }
        facts_of_run = facts_of_held(held, &includes);
        run_assembled = true;
    }
    return i < facts_of_run.size() ? &facts_of_run[i] : nullptr;
}

batch_file *batch_file_at(int i) {
    batch &b = planned_run();
    return i >= 0 && static_cast<std::size_t>(i) < b.files.size() ? &b.files[i] : nullptr;
}

const char *kept(const std::string &text) {
    run_text = text;
    return run_text.c_str();
}

} // namespace entry

using namespace entry;

extern "C" {

/* Frees the last listing, or the last source and its named lines. */
EMSCRIPTEN_KEEPALIVE void qm2txt_release() {
    for (growing_buffer &b : outputs)
        release(b);
    release_records();
}

/*
 * Lists the file's bytes; `visible` asks for the form shown on a terminal, and
 * a `limit` other than 0 keeps only the listing's first bytes, for a screen.
 * Returns the list_status as a number: 0 listed, 1 not a qelmar2 file, 2 the
 * listing could not be written (memory ran out, or the limit was reached:
 * qm2txt_output_cut then says so).
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_list(const unsigned char *file, std::size_t size, int visible,
                                     std::size_t limit) {
    qm2txt_release();
    std::FILE *out = open_buffer(outputs[0], expected_listing(size), listing_buffer,
                                 sizeof listing_buffer, limit);
    if (out == nullptr)
        return static_cast<int>(list_status::output_failed);
    list_status status =
        list_file(file, size, sink{out, visible != 0 ? byte_form::visible : byte_form::exact});
    if (!closed(out) && status == list_status::listed)
        status = list_status::output_failed;
    return static_cast<int>(status);
}

/*
 * Converts the file's bytes to source for the assembler named; the lines
 * named go to the second output as FILE:LINE: message, with the name given,
 * and their records to the index.  Returns the convert_status as a number (0
 * certain, 1 named, 2 not a qelmar2 file, 3 the output could not be
 * written), or -1 for an unknown assembler.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_convert(const unsigned char *file, std::size_t size,
                                        const char *assembler, const char *file_name) {
    qm2txt_release();
    const target *t = find_target(assembler);
    if (t == nullptr)
        return -1;
    std::size_t lines_named = 0;
    return static_cast<int>(converted(file, size, *t, file_name, nullptr, &lines_named));
}

/*
 * The records of what the last conversion said; returns their count, and
 * the records are at qm2txt_said_index() until the next release, each of
 * their five runs of that many numbers in turn: the lines, the kinds, the
 * ends of FILE, the starts of the kinds and the newlines.
 */
EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_index_said() {
    return index_said();
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t *qm2txt_said_index() {
    return said_index.data();
}

/* Whether qm2asm writes for the assembler of that name. */
EMSCRIPTEN_KEEPALIVE int qm2txt_knows_assembler(const char *name) {
    return find_target(name) != nullptr ? 1 : 0;
}

/* The programs' messages, by their number in the core's list: their count, names and texts. */
EMSCRIPTEN_KEEPALIVE int qm2txt_message_count() {
    return static_cast<int>(MESSAGE_COUNT);
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_message_name(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= MESSAGE_COUNT)
        return "";
    return message_name(static_cast<message>(id));
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_message(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= MESSAGE_COUNT)
        return "";
    return message_text(static_cast<message>(id));
}

/* The assemblers that qm2asm writes for, in the usage line's order: count, names, titles. */
EMSCRIPTEN_KEEPALIVE int qm2txt_target_count() {
    return static_cast<int>(targets().size());
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_target_name(int i) {
    return i >= 0 && static_cast<std::size_t>(i) < targets().size() ? targets()[i].name : "";
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_target_title(int i) {
    return i >= 0 && static_cast<std::size_t>(i) < targets().size() ? targets()[i].title : "";
}

/*
 * The core's list_status and convert_status by their names in the code, as
 * "listed" or "convert_named"; -1 for a name that is neither.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_status_number(const char *name) {
    static const struct {
        const char *name;
        int number;
    } statuses[] = {
        {"listed", static_cast<int>(list_status::listed)},
        {"not_qelmar2", static_cast<int>(list_status::not_qelmar2)},
        {"output_failed", static_cast<int>(list_status::output_failed)},
        {"convert_certain", static_cast<int>(convert_status::certain)},
        {"convert_named", static_cast<int>(convert_status::named)},
        {"convert_not_qelmar2", static_cast<int>(convert_status::not_qelmar2)},
        {"convert_output_failed", static_cast<int>(convert_status::output_failed)},
    };
    for (const auto &s : statuses)
        if (std::strcmp(s.name, name) == 0)
            return s.number;
    return -1;
}

/* The message that reports a status of qm2txt_list other than 0. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_status_message(int status) {
    return message_text(static_cast<list_status>(status) == list_status::not_qelmar2
                            ? message::not_qelmar2_file
                            : message::cannot_write_output);
}

/* What qm2asm --help writes. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_help() {
    return qm2asm_help();
}

/* The usage line of qm2txt (0) or of qm2asm (1). */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_usage(int program) {
    return program == 1 ? qm2asm_usage() : QM2TXT_USAGE;
}

EMSCRIPTEN_KEEPALIVE void qm2txt_batch_begin(const char *folder) {
    run = batch{folder, {}};
    run_advice.clear();
    run_inputs.clear();
    run_planned = false;
    run_settled = false;
    run_bytes.clear();
    facts_of_run.clear();
    run_assembled = false;
}

EMSCRIPTEN_KEEPALIVE void qm2txt_batch_add(const char *input) {
    run_inputs.push_back(input);
    run_planned = false;
}

/*
 * What the run's INCLUDEs of a file outside it advise instead of the
 * program's -d DIR, for a front end that is given its files otherwise.
 */
EMSCRIPTEN_KEEPALIVE void qm2txt_batch_advise(const char *advice) {
    run_advice = advice;
}

/* File i's written name (NAME.asm) and its path in the folder, which its diagnostics name. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_written(int i) {
    const batch_file *f = batch_file_at(i);
    return f != nullptr ? f->written.c_str() : "";
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_path(int i) {
    const batch_file *f = batch_file_at(i);
    return kept(f != nullptr ? written_path(run, *f) : "");
}

/* The number of the message that refused file i, or -1 while it is not refused. */
EMSCRIPTEN_KEEPALIVE int qm2txt_batch_refusal(int i) {
    const batch_file *f = batch_file_at(i);
    return f != nullptr && f->refused ? static_cast<int>(f->reason) : -1;
}

EMSCRIPTEN_KEEPALIVE void qm2txt_batch_refuse(int i, int m) {
    batch_file *f = batch_file_at(i);
    if (f != nullptr && m >= 0 && static_cast<std::size_t>(m) < MESSAGE_COUNT) {
        f->refused = true;
        f->reason = static_cast<message>(m);
    }
}

/* Leaves file i out of the run for the message: it is not a qelmar2 file, or it is a folder. */
EMSCRIPTEN_KEEPALIVE void qm2txt_batch_skip(int i, int m) {
    batch_file *f = batch_file_at(i);
    if (f != nullptr && m >= 0 && static_cast<std::size_t>(m) < MESSAGE_COUNT) {
        f->skipped = true;
        f->reason = static_cast<message>(m);
    }
}

/* Whether the bytes read for file i are a tokenised file; skips it if not. */
EMSCRIPTEN_KEEPALIVE int qm2txt_batch_check(int i, const unsigned char *file, std::size_t size) {
    source_image image{};
    if (image_of(file, size, &image)) {
        if (i >= 0) {
            if (run_bytes.size() <= static_cast<std::size_t>(i))
                run_bytes.resize(static_cast<std::size_t>(i) + 1);
            run_bytes[static_cast<std::size_t>(i)].assign(file, file + size);
            run_assembled = false;
        }
        return 1;
    }
    qm2txt_batch_skip(i, static_cast<int>(message::not_qelmar2_file));
    return 0;
}

/* Once every file has been read: refuses the files to convert whose names meet. */
EMSCRIPTEN_KEEPALIVE void qm2txt_batch_settle() {
    settled_run();
}

/* Notes that a file was at file i's path in the folder before the run wrote any. */
EMSCRIPTEN_KEEPALIVE void qm2txt_batch_source_there(int i) {
    batch_file *f = batch_file_at(i);
    if (f != nullptr)
        f->source_there = true;
}

/*
 * Converts file i, once every file has been checked, into the two outputs as
 * qm2txt_convert does, the named lines naming its path in the folder, and
 * its INCLUDEs of the run's other files naming their sources.
 */
EMSCRIPTEN_KEEPALIVE int qm2txt_batch_convert(int i, const unsigned char *file, std::size_t size,
                                              const char *assembler) {
    qm2txt_release();
    batch_file *f = batch_file_at(i);
    const target *t = find_target(assembler);
    if (f == nullptr || t == nullptr)
        return -1;
    const include_names includes = includes_of(settled_run());
    const std::string path = written_path(run, *f);
    return static_cast<int>(converted(file, size, *t, path.c_str(), &includes, &f->named_lines,
                                      &f->error_lines, run_advice,
                                      facts_of_file(static_cast<std::size_t>(i))));
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_batch_summary() {
    return kept(batch_summary(settled_run()));
}

EMSCRIPTEN_KEEPALIVE int qm2txt_batch_status() {
    return batch_status(settled_run());
}

/* The names that the page gives what it writes: a file's written name without .asm, a folder's. */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_written_base(const char *file_name) {
    return kept(written_base(file_name));
}

EMSCRIPTEN_KEEPALIVE const char *qm2txt_safe_part(const char *part) {
    return kept(safe_part(part));
}

/* The bytes of the listing or the source (0), or of the named lines (1). */
EMSCRIPTEN_KEEPALIVE const char *qm2txt_output(int which) {
    return outputs[which == 1].data;
}

EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_output_size(int which) {
    return outputs[which == 1].size;
}

/* The lines of the listing or the source. */
EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_output_lines() {
    return outputs[0].lines;
}

/* The lines of the last conversion that are errors: the status is 2 when there are any. */
EMSCRIPTEN_KEEPALIVE std::size_t qm2txt_output_errors() {
    return error_lines;
}

EMSCRIPTEN_KEEPALIVE int qm2txt_output_cut(int which) {
    return outputs[which == 1].cut ? 1 : 0;
}
}
