#ifndef QM2TXT_CONVERT_FACTS_H
#define QM2TXT_CONVERT_FACTS_H

/*
 * What the first pass of a whole run's assembly tells the conversion of one
 * of its files: where each of the file's records stands in the run, and the
 * value of each of its symbols, wherever in the run it is defined.
 */

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/batch.h"
#include "format/image.h"

/*
 * The conversion compares a record's place in the run only with the places
 * of the records that define its file's symbols, so a place is kept as the
 * count of those definitions that stand at it or before it: a symbol is
 * defined after a record exactly where its count is the greater.  A token
 * names at most 65536 symbols, so the count fits in 17 bits however many
 * records the run holds.
 */
using run_place = std::uint32_t;

/* A symbol that no record of the run defines stands after every record. */
constexpr run_place NEVER_DEFINED = 0xFFFFFFFF;

/*
 * What a record's facts are kept as, in one word, for a file of millions of
 * lines has facts for each: the value of an EQU, an ORG or a DS in 16 bits,
 * the flags in 7, the place in 17 and $ on its line in the 24 left.  An
 * address past those is kept apart, in the file's wide addresses.
 */
struct record_fact {
    std::uint64_t bits;
};

static_assert(sizeof(record_fact) == 8, "a record's facts stay one word");

constexpr unsigned FACT_FLAGS_AT = 16;
constexpr unsigned FACT_ORDER_AT = 23;
constexpr unsigned FACT_ADDRESS_AT = 40;
constexpr long NARROW_ADDRESSES = 1L << (64 - FACT_ADDRESS_AT);

constexpr unsigned FACT_IN_RUN = 1; /* not after END, in a file that the run reached */
constexpr unsigned FACT_ADDRESS_KNOWN = 2;
constexpr unsigned FACT_VALUE_KNOWN = 4;
constexpr unsigned FACT_BYTES_BEFORE = 8; /* an earlier record of the run lays down bytes */
constexpr unsigned FACT_WIDE_ADDRESS = 16;
constexpr unsigned FACT_NO_INSTRUCTION = 32; /* no Z80 instruction takes the mnemonic's operands */
constexpr unsigned FACT_DEFINED_TWICE = 64;  /* an earlier record of the run defines its label */

inline unsigned flags_of(const record_fact &f) {
    return static_cast<unsigned>(f.bits >> FACT_FLAGS_AT) & 0x7F;
}

inline run_place order_of(const record_fact &f) {
    return static_cast<run_place>(f.bits >> FACT_ORDER_AT) & 0x1FFFF;
}

/* A record's facts as the conversion reads them. */
struct line_fact {
    bool in_run; /* false for a record after END, or of a file that the run never reached */
    bool address_known;
    bool value_known;
    bool bytes_before;
    run_place order;
    long address;
    long value;
};

struct symbol_fact {
    run_place defined_at; /* as a record's order, or NEVER_DEFINED */
    bool known;
    long value;
    bool equ;      /* an EQU defines it, not a label */
    bool absolute; /* an EQU of numbers alone, through other such EQUs */
    bool cyclic;   /* an EQU whose value depends on itself, through EQUs of any file of the run */
};

/* The address of a record whose address does not fit in 32 bits. */
struct wide_address {
    std::size_t line;
    long address;
};

/* By the file's line, from 1 (records[0] is unused), and by the file's symbol index. */
struct run_facts {
    std::vector<record_fact> records;
    std::vector<symbol_fact> symbols;
    std::vector<wide_address> wide; /* by line */
    /*
     * The run holds every file that its INCLUDEs name, so that a symbol that
     * it never defines is defined nowhere.
     */
    bool complete = false;
};

/* The address of the line whose facts say that it is wide. */
long wide_address_of(const run_facts &facts, std::size_t line);

/* The facts kept of the file's line, or nullptr where the run has none. */
inline const record_fact *kept_fact(const run_facts &facts, std::size_t line) {
    return line < facts.records.size() && (flags_of(facts.records[line]) & FACT_IN_RUN) != 0
               ? &facts.records[line]
               : nullptr;
}

/* Whether the line is of a file of the run, after the END that ends the run, which no one reads. */
inline bool is_after_end(const run_facts &facts, std::size_t line) {
    return line < facts.records.size() && kept_fact(facts, line) == nullptr;
}

/* Whether an earlier record of the run, maybe of another file, defines the line's label. */
inline bool is_defined_twice(const run_facts &facts, std::size_t line) {
    const record_fact *kept = kept_fact(facts, line);
    return kept != nullptr && (flags_of(*kept) & FACT_DEFINED_TWICE) != 0;
}

/* Whether the run's assembly finds that the line is no Z80 instruction. */
inline bool is_no_instruction(const run_facts &facts, std::size_t line) {
    const record_fact *kept = kept_fact(facts, line);
    return kept != nullptr && (flags_of(*kept) & FACT_NO_INSTRUCTION) != 0;
}

/* The facts of the file's line, not in the run where it has none. */
inline line_fact fact_of_line(const run_facts &facts, std::size_t line) {
    const record_fact *kept = kept_fact(facts, line);
    if (kept == nullptr)
        return line_fact{false, false, false, false, 0, 0, 0};
    const unsigned flags = flags_of(*kept);
    return line_fact{true,
                     (flags & FACT_ADDRESS_KNOWN) != 0,
                     (flags & FACT_VALUE_KNOWN) != 0,
                     (flags & FACT_BYTES_BEFORE) != 0,
                     order_of(*kept),
                     (flags & FACT_WIDE_ADDRESS) != 0
                         ? wide_address_of(facts, line)
                         : static_cast<long>(kept->bits >> FACT_ADDRESS_AT),
                     static_cast<long>(kept->bits & 0xFFFF)};
}

/* The facts of no record and no symbol. */
extern const run_facts NO_RUN_FACTS;

/* One tokenised file of a run: the name that its source is written under, and its bytes. */
struct run_file {
    std::string written;
    source_image image;
};

/*
 * Each file's facts, from the runs of the files that no other includes, in
 * the files' order, each reaching the files that its INCLUDEs name through
 * `includes`; a file that only a cycle of INCLUDEs reaches is a run of its
 * own.  A file in two runs takes the first's.
 */
std::vector<run_facts> facts_of_files(const std::vector<run_file> &files,
                                      const include_names *includes);

#endif
