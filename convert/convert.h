#ifndef QM2TXT_CONVERT_CONVERT_H
#define QM2TXT_CONVERT_CONVERT_H

/*
 * Writes a tokenised file as source for another assembler: the listing's
 * layout, with every construct that the assembler spells or reads otherwise
 * rewritten where its meaning is certain, and every line that cannot carry
 * over for certain named.
 */

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/diagnostics.h"
#include "convert/expression.h"
#include "convert/facts.h"
#include "convert/target.h"
#include "disk/batch.h"
#include "format/image.h"

enum class convert_status { certain, named, not_qelmar2, output_failed };

/* What is said of one line: a doubt about its meaning, or an error for what cannot be written. */
struct finding {
    bool error;
    std::string text;
};

/* Where a symbol is labelled: no record labels a symbol whose `at` is this. */
constexpr std::size_t NOT_LABELLED = static_cast<std::size_t>(-1);

/*
 * Where the records label a symbol: the offset of the first record that
 * labels it, and the offset and line of the first record whose label gives
 * the name that it is written under, which may be another symbol's.
 */
struct symbol_label {
    std::size_t at = NOT_LABELLED;
    std::size_t name_at = 0;
    std::size_t name_line = 0;
    /* Whether the record at name_at is an EQU, which gives the name a value, not an address. */
    bool equ = false;
};

/*
 * What the conversion knows of a file and its run: the values that its EQU
 * lines give, where each symbol is labelled, by index, and the written names
 * of the files that the run converts, for INCLUDE.
 */
struct file_symbols {
    symbol_values values;
    /*
     * What the run's assembly found, held by the caller for as long as the
     * file is converted, and every symbol's value that it knows, labels' too.
     */
    const run_facts *facts = &NO_RUN_FACTS;
    symbol_values exact = {};
    std::vector<symbol_label> labels = {};
    const include_names *includes = nullptr;
};

/*
 * How the message of an INCLUDE of a file outside the run ends: what to do so
 * that it is converted with the others.  A front end that takes its files
 * otherwise says it in its own words instead.
 */
extern const char INCLUDE_ADVICE[];

/* The text of the record at offset p for the target, without its newline, and what is said of it.
 */
std::string convert_line(const source_image &image, std::size_t p, const target &t,
                         std::vector<finding> &findings, const file_symbols &symbols = {});

/*
 * Converts a whole tokenised file held in memory, its magic byte first, to
 * out, handing what is said of its lines to d as records after each block of
 * lines is written, and flushes out.  An INCLUDE of one of the files in
 * `includes` is written with its written name.  Returns not_qelmar2, having
 * written nothing, without the magic byte, and output_failed if a write to
 * out failed or d could not take its records: out then holds a prefix of the
 * source.
 */
convert_status convert_file(const unsigned char *file, std::size_t size, const target &t,
                            std::FILE *out, diagnostics &d, const include_names *includes = nullptr,
                            const run_facts *facts = nullptr);

/*
 * The facts of the files of a run, each held in memory with its magic byte
 * first and given with the name that its source is written under; a file
 * without the magic byte has none.
 */
struct held_file {
    const unsigned char *bytes;
    std::size_t size;
    std::string written;
};
std::vector<run_facts> facts_of_held(const std::vector<held_file> &files,
                                     const include_names *includes);

#endif
