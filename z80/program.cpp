#include "z80/program.h"

#include <algorithm>
#include <memory>

#include "workers/workers.h"
#include "z80/classes.h"
#include "z80/encode.h"
#include "z80/run.h"
#include "z80/shapes.h"

namespace {

/*
 * The first pass reads the classes of a piece of this many records at a
 * time on each processor, and a few pieces per worker wait to be taken.
 */
constexpr std::size_t PIECE_RECORDS = 4096;
constexpr std::size_t PIECES_AHEAD_PER_WORKER = 4;

constexpr std::size_t KIND_COUNT = static_cast<std::size_t>(operand_kind::value) + 1;

std::size_t symbol_of_name(run &r, const std::string &name) {
    auto taken = r.ids.emplace(name, r.symbols.size());
    if (taken.second) {
        r.symbols.push_back(run_symbol{NO_INDEX, NO_INDEX, 0, false, false});
        r.names.push_back(name);
    }
    return taken.first->second;
}

/* The file's symbol table, each entry as the run's symbol of its name. */
void take_symbol_table(run &r, std::size_t file) {
    const source_image &image = r.files[file].image;
    std::vector<std::size_t> &ids = r.file_ids[file];
    if (!ids.empty() || image.symbol_table >= image.length)
        return;
    const std::size_t count = (image.length - image.symbol_table) / SYMBOL_ENTRY_SIZE;
    ids.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        ids[i] = symbol_of_name(r, stored_name(image, static_cast<unsigned>(i)));
}

void fail(run_record &rec, assembly_error e) {
    if (rec.error == assembly_error::none)
        rec.error = e;
}

bool is_space(unsigned mnemonic) {
    return mnemonic == MN_DS || mnemonic == MN_DEFS;
}

bool is_lone_string(token_slice o) {
    return o.count == 1 && o[0].kind == token_kind::string;
}

std::string string_text(const source_image &image, const token &k) {
    data_item item = string_item(image, k);
    return std::string(reinterpret_cast<const char *>(item.text), item.length);
}

/* The size of a directive other than DS, from its items, every value 0. */
std::size_t data_record_size(const source_image &image, const statement_tokens &s) {
    /* A record of 127 bytes holds at most 127 items. */
    data_item items[128];
    std::size_t count = 0;
    for (const token_slice &o : s.operands)
        if (count < std::size(items))
            items[count++] = is_lone_string(o) ? string_item(image, o[0]) : data_item{};
    std::size_t size = 0;
    data_size(s.mnemonic, items, count, &size);
    return size;
}

/* The instruction's size, worked out once for each mnemonic and kinds of operand in a run. */
std::size_t size_of_instruction(std::vector<unsigned char> &sizes, unsigned mnemonic,
                                operand_kind first, operand_kind second) {
    const std::size_t at =
        ((mnemonic - TOK_KEYWORD_FIRST) * KIND_COUNT + static_cast<std::size_t>(first)) *
            KIND_COUNT +
        static_cast<std::size_t>(second);
    if (sizes[at] == 0)
        sizes[at] = static_cast<unsigned char>(instruction_size(mnemonic, first, second) + 1);
    return sizes[at] - 1u;
}

void classify_instruction(std::vector<unsigned char> &sizes, const statement_tokens &s,
                          record_class &c) {
    c.kind = record_kind::instruction;
    if (s.operands.size() > 2) {
        c.error = assembly_error::no_such_instruction;
        return;
    }
    for (std::size_t k = 0; k < 2; ++k)
        c.kinds[k] =
            k < s.operands.size() ? kind_of(s.operands[k], &c.values[k]) : operand_kind::none;
    /* No jump takes memory: JR ($) and DJNZ ((L)) reach the value in the parentheses. */
    const bool relative = s.mnemonic == MN_JR || s.mnemonic == MN_DJNZ;
    for (std::size_t k = 0; relative && k < s.operands.size() && k < 2; ++k)
        if (c.kinds[k] == operand_kind::at_value) {
            c.kinds[k] = operand_kind::value;
            c.values[k] = s.operands[k];
        }
    c.size = size_of_instruction(sizes, s.mnemonic, c.kinds[0], c.kinds[1]);
    if (c.size == 0)
        c.error = assembly_error::no_such_instruction;
}

/* The one operand of EQU, ORG and DS's size. */
void take_value(const statement_tokens &s, record_kind kind, record_class &c) {
    c.kind = kind;
    if (s.operands.empty() || (kind != record_kind::space && s.operands.size() != 1))
        c.error = assembly_error::not_an_expression;
    else
        c.values[0] = s.operands[0];
}

} // namespace

void classify(std::vector<unsigned char> &sizes, const source_image &image,
              const statement_tokens &s, record_class &c) {
    c = record_class{record_kind::nothing,
                     {operand_kind::none, operand_kind::none},
                     {},
                     0,
                     assembly_error::none};
    if (s.stray || (s.mnemonic != 0 && !has_mnemonic_text(s.mnemonic))) {
        c.error = assembly_error::no_such_instruction;
    } else if (s.mnemonic == 0 || s.mnemonic == MN_END || s.mnemonic == MN_GLOBAL) {
        return;
    } else if (s.mnemonic == MN_EQU) {
        take_value(s, record_kind::equ, c);
        if (!s.labelled && c.error == assembly_error::none)
            c.error = assembly_error::equ_without_label;
    } else if (s.mnemonic == MN_ORG) {
        take_value(s, record_kind::org, c);
    } else if (is_space(s.mnemonic)) {
        take_value(s, record_kind::space, c);
    } else if (is_data_statement(s.mnemonic)) {
        c.kind = record_kind::data;
        c.size = data_record_size(image, s);
    } else if (s.mnemonic == MN_INCLUDE) {
        c.kind = record_kind::include;
        if (s.operands.size() != 1 || !is_lone_string(s.operands[0]))
            c.error = assembly_error::include_not_found;
    } else {
        classify_instruction(sizes, s, c);
    }
}

std::size_t symbol_id(run &r, std::size_t file, unsigned index) {
    std::vector<std::size_t> &ids = r.file_ids[file];
    if (index < ids.size() && ids[index] != NO_INDEX)
        return ids[index];
    if (index >= ids.size())
        ids.resize(std::size_t{index} + 1, NO_INDEX);
    return ids[index] = symbol_of_name(r, stored_name(r.files[file].image, index));
}

data_item string_item(const source_image &image, const token &k) {
    std::size_t count = 0;
    const unsigned char *text = span_at(image, k.text, k.text_end, &count);
    if (count > 0 && text[count - 1] == TOK_STRING)
        --count;
    return data_item{true, text, count, 0};
}

std::vector<unsigned char> no_sizes() {
    return std::vector<unsigned char>(MNEMONIC_COUNT * KIND_COUNT * KIND_COUNT);
}

run empty_run(const std::vector<program_file> &files, const include_finder &includes) {
    return run{files,      includes, {},   {}, {},
               {},         {},       {},   {}, std::vector<std::vector<std::size_t>>(files.size()),
               no_sizes(), {},       false};
}

namespace {

/*
 * The bytes since the last event, which the next one's gap takes, the
 * reader of classes on this thread, and those of the processors, of which
 * the files being taken use the first `readers_used`.
 */
struct reading {
    std::vector<std::size_t> including;
    std::size_t gap;
    class_reader own;
    std::vector<std::unique_ptr<class_reader>> readers;
    std::size_t readers_used;
};

void take_file(run &r, std::size_t file, reading &g);

/* The INCLUDE is the run's last record, until its file's records follow it. */
void include(run &r, const std::string &name, reading &g) {
    const std::size_t file = r.includes.find(r.includes.context, name);
    if (file == NO_FILE || file >= r.files.size())
        return fail(r.records.back(), assembly_error::include_not_found);
    for (std::size_t f : g.including)
        if (f == file)
            return fail(r.records.back(), assembly_error::include_cycle);
    g.including.push_back(file);
    take_file(r, file, g);
    g.including.pop_back();
}

/* Whether the record's label is its first definition in the run; a later one is defined twice. */
bool takes_definition(run &r, std::size_t label, const record_class &c, bool *twice) {
    *twice = false;
    if (label == NO_INDEX || (c.kind == record_kind::equ && c.error != assembly_error::none))
        return false;
    run_symbol &s = r.symbols[label];
    if (s.definer != NO_INDEX) {
        *twice = true;
        return false;
    }
    s.definer = r.records.size();
    s.event = r.events.size();
    return true;
}

/* The value's token as the run keeps it, in the record at p. */
kept_token kept_of(const token &k, std::size_t p) {
    const unsigned value =
        k.kind == token_kind::string ? (k.text - p) | (k.text_end - k.text) << 8 : k.value;
    return kept_token{k.kind, static_cast<unsigned char>(k.code),
                      static_cast<std::uint16_t>(value)};
}

void take_event(run &r, std::size_t file, std::size_t p, std::size_t label, const record_class &c,
                reading &g) {
    run_event e{};
    e.file = file;
    e.offset = p;
    e.gap = g.gap;
    e.label = label;
    e.first_token = r.tokens.size();
    e.cause = NO_INDEX;
    e.kind = c.kind;
    if (c.kind == record_kind::equ || c.kind == record_kind::org || c.kind == record_kind::space) {
        for (std::size_t i = 0; i < c.values[0].count; ++i)
            r.tokens.push_back(kept_of(c.values[0][i], p));
        e.token_count = static_cast<unsigned char>(c.values[0].count);
    }
    r.events.push_back(e);
    g.gap = 0;
}

/* The symbols of the record's tokens, where the file's table did not name them. */
void take_symbols_of(run &r, std::size_t file, const statement_tokens &s) {
    const std::vector<std::size_t> &ids = r.file_ids[file];
    for (const token &k : s.tokens)
        if (k.kind == token_kind::symbol && (k.value >= ids.size() || ids[k.value] == NO_INDEX))
            symbol_id(r, file, k.value);
}

/* The record's class, read ahead of the walk where its shape decides it, else read now. */
bool class_of(run &r, std::size_t file, std::size_t p, const early_class &early, record_class &c,
              unsigned *mnemonic) {
    if (early.read != EARLY_NONE) {
        c = record_class{
            early.kind, {operand_kind::none, operand_kind::none}, {}, early.size, early.error};
        *mnemonic = early.read == EARLY_END ? MN_END : 0;
        return false;
    }
    const source_image &image = r.files[file].image;
    read_statement(image, p, r.statement);
    classify(r.sizes, image, r.statement, c);
    *mnemonic = r.statement.mnemonic;
    return true;
}

void take_record(run &r, std::size_t file, std::size_t p, std::size_t line, reading &g,
                 const early_class &early) {
    const source_image &image = r.files[file].image;
    const statement_tokens &s = r.statement;
    record_class c;
    unsigned mnemonic = 0;
    const bool read = class_of(r, file, p, early, c, &mnemonic);
    const std::size_t label =
        is_labelled(image, p) ? symbol_id(r, file, read_u16(image, p + 1)) : NO_INDEX;
    if (read)
        take_symbols_of(r, file, s);
    run_record rec{static_cast<unsigned char>(c.size), c.kind, r.ended, false, c.error};
    if (rec.after_end) {
        r.records.push_back(rec);
        return;
    }
    bool twice = false;
    const bool defines = takes_definition(r, label, c, &twice);
    rec.event = defines || c.kind == record_kind::equ || c.kind == record_kind::org ||
                c.kind == record_kind::space;
    if (rec.event)
        take_event(r, file, p, defines ? label : NO_INDEX, c, g);
    g.gap += rec.size;
    if (mnemonic == MN_END && rec.error == assembly_error::none)
        r.ended = true;
    const std::size_t at = r.records.size();
    r.records.push_back(rec);
    if (rec.kind == record_kind::include && rec.error == assembly_error::none) {
        include(r, string_text(image, s.operands[0][0]), g);
        r.segments.push_back(
            run_segment{file, p + record_size(byte_at(image, p)), line + 1, r.records.size()});
    }
    if (twice)
        fail(r.records[at], assembly_error::defined_twice);
}

/* A file's records, read ahead on the processors a piece at a time, and taken in order. */
struct file_reading {
    run &r;
    std::size_t file;
    reading &g;
    std::vector<std::size_t> starts; /* of each piece */
    /* The file's symbols as the pieces are read, which the walk may add to meanwhile. */
    std::vector<std::size_t> ids;
    std::vector<class_reader *> readers;
    std::vector<std::vector<early_class>> pieces;
    std::size_t line;
};

void read_piece(void *context, std::size_t i, std::size_t worker) {
    file_reading &f = *static_cast<file_reading *>(context);
    read_classes(f.r.files[f.file].image, f.starts[i], PIECE_RECORDS, f.ids, *f.readers[worker],
                 f.pieces[i % f.pieces.size()].data());
}

/*
 * A record read ahead that has no label: it defines nothing and is no
 * event, so the walk only counts its bytes, as take_record would.
 */
void take_counted(run &r, reading &g, const early_class &e) {
    const run_record rec{e.size, e.kind, r.ended, false, e.error};
    if (!rec.after_end) {
        g.gap += rec.size;
        if (e.read == EARLY_END && e.error == assembly_error::none)
            r.ended = true;
    }
    r.records.push_back(rec);
}

bool take_piece(void *context, std::size_t i) {
    file_reading &f = *static_cast<file_reading *>(context);
    const source_image &image = f.r.files[f.file].image;
    const early_class *early = f.pieces[i % f.pieces.size()].data();
    walk_piece(image, f.starts[i], PIECE_RECORDS, [&](std::size_t p, std::size_t n) {
        ++f.line;
        if (early[n].read != EARLY_NONE && !is_labelled(image, p))
            take_counted(f.r, f.g, early[n]);
        else
            take_record(f.r, f.file, p, f.line, f.g, early[n]);
    });
    return true;
}

/*
 * The records of a file, each piece's classes read by as many workers as
 * are given, each with a reader of the run's that a file that this one
 * includes does not share; one worker reads them in turn on this thread.
 */
void take_pieces(run &r, std::size_t file, reading &g, std::vector<std::size_t> starts,
                 std::size_t workers) {
    file_reading f{r, file, g, std::move(starts), r.file_ids[file], {}, {}, 0};
    const bool shared = workers > 1;
    while (shared && g.readers.size() < g.readers_used + workers)
        g.readers.push_back(std::make_unique<class_reader>(empty_class_reader()));
    for (std::size_t k = 0; k < workers; ++k)
        f.readers.push_back(shared ? g.readers[g.readers_used + k].get() : &g.own);
    g.readers_used += shared ? workers : 0;
    const std::size_t records = r.records.size() + f.starts.size() * PIECE_RECORDS;
    if (r.records.capacity() < records)
        r.records.reserve(std::max(records, 2 * r.records.capacity()));
    f.pieces.assign(shared ? workers * PIECES_AHEAD_PER_WORKER : 1,
                    std::vector<early_class>(PIECE_RECORDS));
    const ordered_work w{read_piece, take_piece, &f};
    if (shared)
        do_in_order(f.starts.size(), f.pieces.size(), w);
    else
        do_in_turn(f.starts.size(), w);
    g.readers_used -= shared ? workers : 0;
}

/* The file's records into the run, each INCLUDE's file at its place. */
void take_file(run &r, std::size_t file, reading &g) {
    take_symbol_table(r, file);
    r.segments.push_back(run_segment{file, 0, 1, r.records.size()});
    const source_image &image = r.files[file].image;
    std::vector<std::size_t> starts = piece_starts(image, PIECE_RECORDS);
    /* A file of more than one piece holds more bytes than a piece has records. */
    const bool shared = image.length > PIECE_RECORDS && workers_for(NO_INDEX) > 1;
    const std::size_t workers = shared ? workers_for(starts.size()) : 1;
    take_pieces(r, file, g, std::move(starts), workers);
}

/* The run's records and symbols, walked until nothing changes. */
void lay_out(run &r, std::size_t main, assembly &out) {
    if (main < r.files.size()) {
        reading g{{main}, 0, empty_class_reader(), {}, 0};
        take_file(r, main, g);
    }
    out.passes = first_pass(r);
}

} // namespace

std::string included_name(const run &r, std::size_t file, const statement_tokens &s) {
    return string_text(r.files[file].image, s.operands[0][0]);
}

assembly assemble_run(const std::vector<program_file> &files, std::size_t main,
                      const include_finder &includes) {
    run r = empty_run(files, includes);
    assembly out;
    lay_out(r, main, out);
    second_pass(r, out);
    return out;
}

assembly lay_out_run(const std::vector<program_file> &files, std::size_t main,
                     const include_finder &includes, const record_visitor &visitor) {
    run r = empty_run(files, includes);
    assembly out;
    lay_out(r, main, out);
    take_symbols(r, out);
    visitor.symbols(visitor.context, out);
    /* Only the walks and the symbols read the events' values: their tokens go before the visit. */
    std::vector<kept_token>().swap(r.tokens);
    laid_visitor v{
        [](const void *context, const run &, const run_record &, const assembled_record &rec) {
            const record_visitor &to = *static_cast<const record_visitor *>(context);
            to.visit(to.context, rec);
        },
        &visitor};
    visit_records(r, v);
    return out;
}
