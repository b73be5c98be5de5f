#ifndef QM2TXT_Z80_RUN_H
#define QM2TXT_Z80_RUN_H

/*
 * The state of a run's assembly, which its two passes share.  A record's
 * size is fixed by its tokens, but for DS; what can change from walk to walk
 * is only a label's address, and an EQU's, an ORG's or a DS's value.  So
 * each record keeps only its size and kind, and the records that a walk must
 * visit (EQU, ORG, DS, and each label's first definition) are kept apart as
 * events, with the fixed bytes between them: a walk visits the events alone.
 */

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "z80/encode.h"
#include "z80/operands.h"
#include "z80/program.h"

/* No record, no event or no symbol. */
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-1);

enum class record_kind : unsigned char { nothing, instruction, data, space, equ, org, include };

/* A record of the run: a record holds at most 127 bytes, so its fixed size fits in a byte. */
struct run_record {
    unsigned char size; /* an instruction's or a data directive's; DS's is its event's */
    record_kind kind;
    bool after_end;
    bool event;
    assembly_error error; /* what the tokens alone show */
};

/* A stretch of one file's records that the run takes in a row: an INCLUDE ends one. */
struct run_segment {
    std::size_t file;
    std::size_t offset; /* of its first record's length byte */
    std::size_t line;   /* of its first record, from 1 */
    std::size_t first;  /* its first record's place among the run's */
};

/*
 * A token of an event's value as the run keeps it, in four bytes: a code
 * fits a byte, and a number's or a symbol's value 16 bits.  A string keeps
 * there where its characters start in its record, in the low byte, and how
 * many bytes it takes, in the high byte: a record holds 127 bytes.
 */
struct kept_token {
    token_kind kind;
    unsigned char code;
    std::uint16_t value;
};

/* A record of 127 bytes holds no more tokens. */
constexpr std::size_t MOST_VALUE_TOKENS = 127;

/*
 * A record that a walk visits, and what the last walk found of it.  A value
 * is an expression's, in 16 bits, and a record of 127 bytes holds fewer
 * tokens than a byte counts.
 */
struct run_event {
    std::size_t file;
    std::size_t offset;      /* of its record's length byte */
    std::size_t gap;         /* the bytes of the records since the event before */
    std::size_t label;       /* the symbol that it defines, or NO_INDEX */
    std::size_t first_token; /* the value of an EQU, an ORG or a DS, in the run's tokens */
    long address;
    std::size_t
        cause; /* the ORG's or DS's event whose value was not known, where the address is not */
    std::uint16_t value;
    std::uint16_t guess; /* a DS's size of the walk before, while the walks guess it */
    unsigned char token_count;
    record_kind kind;
    bool address_known;
    bool value_known;
};

/* A symbol of the run; its name is kept apart, so that the walks read only these. */
struct run_symbol {
    std::size_t definer; /* the record, or NO_INDEX */
    std::size_t event;   /* the definer's event */
    long value;
    bool known;
    bool diverged; /* its value changed on every walk */
};

struct run {
    const std::vector<program_file> &files;
    const include_finder &includes;
    std::vector<run_record> records;
    std::vector<run_segment> segments;
    std::vector<run_event> events;
    std::vector<kept_token> tokens; /* the events' values */
    std::vector<run_symbol> symbols;
    std::vector<std::string> names; /* the symbols' */
    std::unordered_map<std::string, std::size_t> ids;
    std::vector<std::vector<std::size_t>> file_ids; /* each file's symbol indexes, as the run's */
    std::vector<unsigned char>
        sizes;                  /* instruction sizes by mnemonic and kinds, plus 1; 0 unknown */
    statement_tokens statement; /* the record being read */
    bool ended;
};

/* A run of the files, with nothing taken yet. */
run empty_run(const std::vector<program_file> &files, const include_finder &includes);

/* The run's symbol for the file's symbol index. */
std::size_t symbol_id(run &r, std::size_t file, unsigned index);

/* A string's characters, without its closing quote. */
data_item string_item(const source_image &image, const token &k);

/* The name that the INCLUDE's statement gives. */
std::string included_name(const run &r, std::size_t file, const statement_tokens &s);

/* The event's value tokens, made in `scratch`, which holds MOST_VALUE_TOKENS. */
token_slice event_tokens(const run &r, const run_event &e, token *scratch);

/* The value of the tokens of the file's record, with $ its address. */
value_result value_of(const run &r, std::size_t file, bool here_known, long here,
                      token_slice tokens);

/* The first pass's walks, until nothing changes: how many it took. */
std::size_t first_pass(run &r);

/* Each record of the run in its order, as the last walk left it; `symbol` is left empty. */
struct laid_visitor {
    void (*visit)(const void *context, const run &r, const run_record &rec,
                  const assembled_record &out);
    const void *context;
};
void visit_records(const run &r, const laid_visitor &v);

/* What a record is, from its statement's tokens. */
struct record_class {
    record_kind kind;
    operand_kind kinds[2];
    token_slice values[2]; /* an instruction's operands' values; the value of EQU, ORG and DS */
    std::size_t size;
    assembly_error error;
};
void classify(std::vector<unsigned char> &sizes, const source_image &image,
              const statement_tokens &s, record_class &c);

/* The instruction sizes of a run, as `sizes` keeps them, none worked out yet. */
std::vector<unsigned char> no_sizes();

/* The second pass: each record's bytes, or what is not known of it. */
void second_pass(run &r, assembly &out);

/* The run's symbols, as the assembly gives them. */
void take_symbols(const run &r, assembly &out);

#endif
