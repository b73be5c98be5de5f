#ifndef QM2TXT_Z80_RUN_H
#define QM2TXT_Z80_RUN_H

/* The state of a run's assembly, which its two passes share. */

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "z80/encode.h"
#include "z80/operands.h"
#include "z80/program.h"

/* No record or no symbol. */
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-1);

enum class record_kind : unsigned char { nothing, instruction, data, space, equ, org, include };

/* A record of the run, read once from its tokens, and where the last walk placed it. */
struct run_record {
    std::size_t file;
    std::size_t offset;
    std::size_t line;
    bool after_end;
    statement_tokens s;
    record_kind kind;
    std::size_t label; /* the run's symbol, or NO_INDEX */
    bool defines;      /* the label's first definition in the run */
    operand_kind kinds[2];
    token_slice values[2]; /* an instruction's operands' values; the value of EQU, ORG and DS */
    std::size_t size;      /* an instruction's or a data directive's; DS's is a value */
    assembly_error error;  /* what the tokens alone show */
    std::string about;
    bool address_known;
    long address;
    bool value_known; /* the value of an EQU, an ORG or a DS, on the last walk */
    long value;
    std::size_t cause; /* the ORG or DS whose value was not known, where the address is not */
};

struct run_symbol {
    std::string name;
    std::size_t definer; /* the record, or NO_INDEX */
    bool known;
    long value;
    bool diverged; /* its value changed on every walk */
};

/* Records are kept in a deque: a record refers to its own tokens, and is never moved. */
struct run {
    const std::vector<program_file> &files;
    const include_finder &includes;
    std::deque<run_record> records;
    std::vector<run_symbol> symbols;
    std::unordered_map<std::string, std::size_t> ids;
    std::vector<std::vector<std::size_t>> file_ids; /* each file's symbol indexes, as the run's */
    bool ended;
};

/* A string's characters, without its closing quote. */
data_item string_item(const source_image &image, const token &k);

/* The value of the tokens in the record, with $ its address. */
value_result value_of(const run &r, const run_record &rec, token_slice tokens);

/* The first pass's walks, until nothing changes: how many it took. */
std::size_t first_pass(run &r);

/* The second pass: each record's bytes, or what is not known of it. */
void second_pass(const run &r, assembly &out);

/* The records and symbols as the first pass leaves them, without code. */
void first_pass_result(const run &r, assembly &out);

#endif
