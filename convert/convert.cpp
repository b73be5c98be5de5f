#include "convert/convert.h"

#include <memory>

#include "convert/line.h"
#include "convert/line_writer.h"
#include "convert/values.h"
#include "format/stream.h"

namespace {

/* Lines are written in blocks of about this many bytes, their records handed over once written. */
constexpr std::size_t BLOCK_SIZE = 32768;

/* What the walk over a file's records carries from one record to the next. */
struct conversion {
    const source_image &image;
    const target &t;
    const file_symbols &symbols;
    std::FILE *out;
    diagnostics &d;
    line_scratch &scratch;
    line_text text;
    line_messages messages;
    std::vector<diagnostic> records;
    std::size_t number;
    bool named;
};

/* Writes the block of lines, then hands over what is said of them; false if either failed. */
bool write_block(conversion &c) {
    if (c.text.size != 0)
        put_bytes(reinterpret_cast<const unsigned char *>(c.text.bytes.data()), c.text.size, c.out);
    c.text.size = 0;
    return !output_failed(c.out) && hand_over(c.messages, c.d, c.records);
}

/* Converts the record at p, the next line, and writes the lines once a block is full; false if a
 * write failed. */
bool convert_record(conversion &c, std::size_t p) {
    const std::size_t first = c.messages.records.size();
    line l{c.image, c.t, c.messages, c.scratch, c.symbols, p, ++c.number, first, 0};
    append_line(l, c.text);
    c.text += '\n';
    if (c.messages.records.size() != first) {
        ++c.d.lines_named;
        c.d.lines_with_errors += holds_error(c.messages, first);
        c.named = true;
    }
    return c.text.size < BLOCK_SIZE || write_block(c);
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
    const std::unique_ptr<line_scratch> scratch = std::make_unique<line_scratch>();
    /* A file converted alone is a run of its own. */
    run_facts own;
    if (facts == nullptr)
        own = std::move(facts_of_files({run_file{"", image}}, nullptr)[0]);
    file_symbols symbols = symbols_of(image, t, *scratch, facts != nullptr ? *facts : own);
    symbols.includes = includes;
    conversion c{image, t, symbols, out, d, *scratch, {}, {}, {}, 0, false};
    bool written = true;
    walk_records(image, [&](std::size_t p) { return written = convert_record(c, p); });
    if (!(written && write_block(c)) || std::fflush(out) != 0)
        return convert_status::output_failed;
    return c.named ? convert_status::named : convert_status::certain;
}
