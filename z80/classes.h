#ifndef QM2TXT_Z80_CLASSES_H
#define QM2TXT_Z80_CLASSES_H

/*
 * Records' classes read ahead of the first pass's walk of a file, a piece
 * of records at a time on the machine's processors.  Only a class that the
 * record's shape alone decides is read so; the walk reads every other
 * record itself, for the tokens that it keeps of it and the symbols that it
 * names.
 */

#include <cstddef>
#include <vector>

#include "z80/run.h"
#include "z80/shapes.h"

/* A record's class as read ahead: none, where the walk must read the record. */
constexpr unsigned char EARLY_NONE = 0;
constexpr unsigned char EARLY_CLASS = 1;
constexpr unsigned char EARLY_END = 2; /* the class of an END */

struct early_class {
    record_kind kind;
    unsigned char size;
    assembly_error error;
    unsigned char read;
};

/* What one processor reads classes with. */
struct class_reader {
    shape_cache shapes;
    record_shape shape;
    std::vector<unsigned char> sizes;
    statement_tokens statement;
};

class_reader empty_class_reader();

/*
 * The classes of up to `count` records from the one at p, as walk_records
 * would walk them, into `out`.  `ids` does not change while they are read.
 */
void read_classes(const source_image &image, std::size_t p, std::size_t count,
                  const std::vector<std::size_t> &ids, class_reader &reader, early_class *out);

#endif
