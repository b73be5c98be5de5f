#include "convert/convert.h"

#include <memory>

#include "convert/line.h"
#include "convert/line_writer.h"
#include "convert/values.h"
#include "format/stream.h"
#include "workers/workers.h"

namespace {

/* Lines are written in blocks of about this many bytes, their records handed over once written. */
constexpr std::size_t BLOCK_SIZE = 32768;

/*
 * A worker converts a piece of this many records at a time, each line alone,
 * and a few pieces per worker wait to be written.
 */
constexpr std::size_t PIECE_RECORDS = 2048;
constexpr std::size_t PIECES_AHEAD_PER_WORKER = 4;

/* Where a line of a piece ends, in its text and among its messages. */
struct line_end {
    std::size_t text;
    std::size_t messages;
};

/* The lines of a piece, converted. */
struct piece {
    line_text text;
    line_messages messages;
    std::vector<line_end> ends;
};

/* A file's conversion: its pieces, each worker's buffers, and the block being written. */
struct conversion {
    const source_image &image;
    const target &t;
    const file_symbols &symbols;
    std::FILE *out;
    diagnostics &d;
    /* The first record of each piece. */
    std::vector<std::size_t> starts;
    std::vector<std::unique_ptr<line_scratch>> scratch;
    std::vector<piece> pieces;
    line_text text;
    line_messages messages;
    std::vector<diagnostic> records;
    bool named;
};

/* Converts the records of piece i, the file's lines from i * PIECE_RECORDS + 1 on. */
void convert_piece(void *context, std::size_t i, std::size_t worker) {
    conversion &c = *static_cast<conversion *>(context);
    piece &to = c.pieces[i % c.pieces.size()];
    to.text.size = 0;
    to.messages.text.size = 0;
    to.messages.records.clear();
    to.ends.clear();
    std::size_t number = i * PIECE_RECORDS;
    walk_piece(c.image, c.starts[i], PIECE_RECORDS, [&](std::size_t p, std::size_t) {
        const std::size_t first = to.messages.records.size();
        line l{c.image, c.t, to.messages, *c.scratch[worker], c.symbols, p, ++number, first, 0};
        append_line(l, to.text);
        to.text += '\n';
        to.ends.push_back(line_end{to.text.size, to.messages.records.size()});
    });
}

/* Writes the block of lines, then hands over what is said of them; false if either failed. */
bool write_block(conversion &c) {
    if (c.text.size != 0)
        put_bytes(reinterpret_cast<const unsigned char *>(c.text.bytes.data()), c.text.size, c.out);
    c.text.size = 0;
    return !output_failed(c.out) && hand_over(c.messages, c.d, c.records);
}

/* Counts the line whose messages are from `first` to `last`, and keeps them for its block. */
void take_messages(conversion &c, const line_messages &from, std::size_t first, std::size_t last) {
    if (first == last)
        return;
    ++c.d.lines_named;
    c.named = true;
    bool error = false;
    for (std::size_t k = first; k < last; ++k) {
        const message_record &r = from.records[k];
        error = error || r.kind == diagnostic_kind::error;
        const std::size_t at = c.messages.text.size;
        c.messages.text += text_of(from, r);
        c.messages.records.push_back(message_record{r.line, r.kind, at, c.messages.text.size});
    }
    c.d.lines_with_errors += error;
}

/* Puts piece i's lines into the blocks, writing each once it is full; false if a write failed. */
bool write_piece(void *context, std::size_t i) {
    conversion &c = *static_cast<conversion *>(context);
    const piece &from = c.pieces[i % c.pieces.size()];
    std::size_t text_from = 0;
    std::size_t messages_from = 0;
    for (const line_end &e : from.ends) {
        take_messages(c, from.messages, messages_from, e.messages);
        messages_from = e.messages;
        if (c.text.size + (e.text - text_from) < BLOCK_SIZE)
            continue;
        c.text += std::string_view(from.text.bytes.data() + text_from, e.text - text_from);
        text_from = e.text;
        if (!write_block(c))
            return false;
    }
    c.text += std::string_view(from.text.bytes.data() + text_from, from.text.size - text_from);
    return true;
}

} // namespace

std::vector<run_facts> facts_of_held(const std::vector<held_file> &files,
                                     const include_names *includes) {
    std::vector<run_file> run;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < files.size(); ++i) {
        source_image image{};
        if (image_of(files[i].bytes, files[i].size, &image)) {
            run.push_back(run_file{files[i].written, image});
            at.push_back(i);
        }
    }
    std::vector<run_facts> facts_of_run = facts_of_files(run, includes);
    std::vector<run_facts> facts(files.size());
    for (std::size_t k = 0; k < at.size(); ++k)
        facts[at[k]] = std::move(facts_of_run[k]);
    return facts;
}

convert_status convert_file(const unsigned char *file, std::size_t size, const target &t,
                            std::FILE *out, diagnostics &d, const include_names *includes,
                            const run_facts *facts) {
    source_image image{};
    if (!image_of(file, size, &image))
        return convert_status::not_qelmar2;
    std::vector<std::unique_ptr<line_scratch>> scratch;
    scratch.push_back(std::make_unique<line_scratch>());
    /* A file converted alone is a run of its own. */
    run_facts own;
    if (facts == nullptr)
        own = std::move(facts_of_files({run_file{"", image}}, nullptr)[0]);
    file_symbols symbols = symbols_of(image, t, *scratch[0], facts != nullptr ? *facts : own);
    symbols.includes = includes;
    conversion c{
        image, t,  symbols, out, d,    piece_starts(image, PIECE_RECORDS), std::move(scratch),
        {},    {}, {},      {},  false};
    const std::size_t workers = workers_for(c.starts.size());
    while (c.scratch.size() < workers)
        c.scratch.push_back(std::make_unique<line_scratch>());
    c.pieces.resize(workers * PIECES_AHEAD_PER_WORKER);
    const bool written =
        do_in_order(c.starts.size(), c.pieces.size(), ordered_work{convert_piece, write_piece, &c});
    if (!(written && write_block(c)) || std::fflush(out) != 0)
        return convert_status::output_failed;
    return c.named ? convert_status::named : convert_status::certain;
}
