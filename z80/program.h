#ifndef QM2TXT_Z80_PROGRAM_H
#define QM2TXT_Z80_PROGRAM_H

/*
 * The code of a whole run: one tokenised file, and the files that its
 * INCLUDEs name, in the order that they give, assembled in two passes.  The
 * first walks the records for every label's address, every EQU's value and
 * every DS's size, again and again until nothing changes, so that a name
 * used before its definition has its one value; the second lays down each
 * record's bytes.  Symbols meet by name across the files; expressions are
 * read from left to right in 16 bits.  The run starts at address 0; ORG
 * moves it, and a label on an ORG takes the new address.  END ends the run,
 * in whichever file it stands.
 */

#include <cstddef>
#include <string>
#include <vector>

#include "format/image.h"
#include "z80/encode.h"

struct program_file {
    std::string name;
    source_image image;
};

constexpr std::size_t NO_FILE = static_cast<std::size_t>(-1);

/* The file of the run that an INCLUDE's name means, by its index, or NO_FILE. */
struct include_finder {
    std::size_t (*find)(const void *context, const std::string &name);
    const void *context;
};

enum class assembly_error : unsigned char {
    none,
    no_such_instruction, /* no row takes the mnemonic and operands, or no mnemonic leads */
    not_an_expression,
    undefined_symbol, /* no label or EQU of the run defines `symbol` */
    cycle,            /* `symbol`'s value depends on itself */
    unknown_address,  /* the record's address depends on a value that is not known */
    division_by_zero,
    string_as_value,
    word_range,
    byte_range,
    displacement_range,
    jump_range,
    bad_mode,
    bad_restart,
    bad_bit,
    not_zero,
    equ_without_label,
    defined_twice,     /* an earlier record defines the label already */
    include_not_found, /* the run holds no file of `symbol`'s name */
    include_cycle,     /* the file is being included already */
};

struct assembled_record {
    std::size_t file;   /* index in the run's files */
    std::size_t offset; /* of the record's length byte in the file's image */
    std::size_t line;   /* the record's number in its file, from 1 */
    bool after_end;     /* an END came first: not assembled */
    bool address_known;
    long address;
    /* The size that the record takes; its bytes are code[first, first + size) when it has no error.
     */
    std::size_t size;
    std::size_t first;
    /* The value of an EQU, an ORG or a DS, where the first pass knows it. */
    bool value_known;
    long value;
    assembly_error error;
    std::string symbol; /* the name that the error is about */
};

struct assembled_symbol {
    std::string name;
    bool defined;
    bool known;
    long value;
    std::size_t definer; /* the record that defines it, among the assembly's, or NO_FILE */
    bool equ;            /* an EQU defines it, not a label */
    bool absolute;       /* an EQU of numbers alone: no label and no $ stand behind its value */
    bool cyclic;         /* an EQU whose value depends on itself */
};

struct assembly {
    std::vector<assembled_record>
        records; /* in the run's order: an included file's at its INCLUDE */
    std::vector<unsigned char> code;
    std::vector<assembled_symbol> symbols;
    /*
     * Each file's symbol indexes as indexes of `symbols`: up to its table's
     * end at least, where the run reached the file.
     */
    std::vector<std::vector<std::size_t>> file_symbols;
    std::size_t passes; /* how many walks the first pass took */
};

/* The assembly's error for the encoder's. */
assembly_error error_of(encode_error e);

/* Assembles the run that starts with files[main]. */
assembly assemble_run(const std::vector<program_file> &files, std::size_t main,
                      const include_finder &includes);

/* Takes the run's symbols, then each record of the run in its order. */
struct record_visitor {
    void (*symbols)(void *context, const assembly &a);
    void (*visit)(void *context, const assembled_record &rec);
    void *context;
};

/*
 * The first pass alone, which is all that the conversion needs: each
 * record's address, size and value, given to `visitor` in the run's order
 * without its code (`first` 0 and `symbol` empty), and each symbol's value,
 * given to `visitor` first and in the assembly returned, whose records and
 * code are left empty.  A
 * record's error is only what its tokens and the run's definitions show.
 */
assembly lay_out_run(const std::vector<program_file> &files, std::size_t main,
                     const include_finder &includes, const record_visitor &visitor);

/* The symbol of that name, or nullptr. */
const assembled_symbol *find_symbol(const assembly &a, const std::string &name);

#endif
