#ifndef QM2TXT_QM2ASM_CONVERT_H
#define QM2TXT_QM2ASM_CONVERT_H

/*
 * Writes a tokenised file as source for another assembler: the listing's
 * layout, with every construct that the assembler spells or reads otherwise
 * rewritten where its meaning is certain, and every line that cannot carry
 * over for certain named.
 */

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/image.h"
#include "qm2asm/batch.h"
#include "qm2asm/expression.h"
#include "qm2asm/target.h"

enum class convert_status { certain, named, not_qelmar2, output_failed };

/* What is said of one line: a doubt about its meaning, or an error for what cannot be written. */
struct finding {
    bool error;
    std::string text;
};

/*
 * Where the named lines are told, as FILE:LINE: message, FILE being the name
 * given: on err, or when err is nullptr appended to `kept`.  The conversion
 * counts the lines that it named.
 */
struct diagnostics {
    std::FILE *err;
    const char *file_name;
    std::string *kept = nullptr;
    std::size_t lines_named = 0;
};

/*
 * What the conversion knows of a file and its run: the values that its EQU
 * lines give, the offset of the record that defines each labelled symbol,
 * the offset and line of the record that first defines each name that a
 * label gives, and the written names of the files that the run converts, for
 * INCLUDE.
 */
struct file_symbols {
    symbol_values values;
    std::map<unsigned, std::size_t> defined_at;
    std::map<std::string, std::pair<std::size_t, std::size_t>> first_definition = {};
    const include_names *includes = nullptr;
    /*
     * Each symbol's name as written for the target, and what is said of it,
     * worked out at its first use: a file names the same symbols on many
     * lines.  It is filled as the lines are converted, so one file_symbols
     * serves one target, as symbols_of makes it for one.
     */
    struct written_symbol {
        std::string text;
        std::vector<finding> said;
    };
    mutable std::unordered_map<unsigned, written_symbol> written = {};
};

/* The text of the record at offset p for the target, without its newline, and what is said of it.
 */
std::string convert_line(const source_image &image, std::size_t p, const target &t,
                         std::vector<finding> &findings, const file_symbols &symbols = {});

/*
 * Converts a whole tokenised file held in memory, its magic byte first, to
 * out, naming lines through d, and flushes out.  An INCLUDE of one of the
 * files in `includes` is written with its written name.  Returns
 * not_qelmar2, having written nothing, without the magic byte, and
 * output_failed if a write to out failed: it then holds a prefix of the
 * source.
 */
convert_status convert_file(const unsigned char *file, std::size_t size, const target &t,
                            std::FILE *out, diagnostics &d,
                            const include_names *includes = nullptr);

#endif
