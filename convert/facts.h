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

/* A symbol that no record of the run defines stands after every record. */
constexpr std::size_t NEVER_DEFINED = static_cast<std::size_t>(-1);

/*
 * A file of millions of lines has facts for each: the value of an EQU, an
 * ORG or a DS is taken in 16 bits, and the flags share the word after it.
 */
struct record_fact {
    std::size_t order;   /* its place among the run's records */
    long address;        /* $ on its line */
    std::uint16_t value; /* of an EQU, an ORG or a DS */
    bool in_run;         /* false for a record after END, or of a file that the run never reached */
    bool address_known;
    bool value_known;
    bool bytes_before; /* an earlier record of the run lays down bytes */
};

static_assert(sizeof(record_fact) <= 24, "a record's facts stay small");

struct symbol_fact {
    std::size_t defined_at; /* the place of the record that defines it among the run's */
    bool known;
    long value;
    bool equ;      /* an EQU defines it, not a label */
    bool absolute; /* an EQU of numbers alone, through other such EQUs */
};

/* By the file's line, from 1 (records[0] is unused), and by the file's symbol index. */
struct run_facts {
    std::vector<record_fact> records;
    std::vector<symbol_fact> symbols;
};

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
