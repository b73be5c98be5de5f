#ifndef QM2TXT_Z80_SHAPES_H
#define QM2TXT_Z80_SHAPES_H

/*
 * What an instruction or a data directive is depends only on its record's
 * shape: the codes of its tokens and the lengths of its strings, whatever
 * its numbers' and symbols' values and its strings' characters.  A
 * program repeats its shapes from line to line, so the first pass reads a
 * record's shape, which makes no tokens, and classifies each shape once.
 */

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/image.h"
#include "z80/run.h"

/*
 * A record of 128 bytes at most, less its length byte: its shape is never
 * longer, but for a string that the record's last byte opens, which takes two.
 */
constexpr std::size_t MAX_SHAPE_BYTES = 128;

/* Its bytes, and room for the zeros that fill out the last eight that its hash reads. */
struct record_shape {
    unsigned char bytes[MAX_SHAPE_BYTES + 8];
    std::size_t length;
    std::uint32_t hash;
};

/*
 * The shape of the record at p after its label, or false where a shape
 * would not do: a record cut short by the end of the image, or a symbol
 * that `ids` has no entry for, which the first pass must take first.
 */
bool shape_of(const source_image &image, std::size_t p, const std::vector<std::size_t> &ids,
              record_shape &shape);

/* What a shape's records are, where nothing but their shape decides it. */
struct shape_class {
    record_kind kind;
    unsigned char size;
    assembly_error error;
    unsigned mnemonic;
};

struct shape_slot {
    std::uint32_t hash;
    std::uint32_t at; /* of its shape's bytes in the pool */
    unsigned char length;
    bool used;
    shape_class c;
};

struct shape_cache {
    std::vector<shape_slot> slots;
    std::vector<unsigned char> pool;
    std::size_t used;
};

shape_cache empty_shape_cache();

/* The class of the shape, if the cache holds it. */
bool cached_class(const shape_cache &cache, const record_shape &shape, shape_class *c);

/* Keeps the shape's class, while the cache has room. */
void keep_class(shape_cache &cache, const record_shape &shape, const shape_class &c);

#endif
