#include "z80/classes.h"

namespace {

/* A class that the record's shape alone decides, whose records a walk needs no tokens of. */
bool is_shaped(record_kind kind) {
    return kind == record_kind::nothing || kind == record_kind::instruction ||
           kind == record_kind::data;
}

/*
 * A record that the walk reads whatever its shape: its first token is a
 * directive whose value or name the walk keeps.
 */
bool read_by_walk(const source_image &image, std::size_t p) {
    const std::size_t q = p + 1 + (is_labelled(image, p) ? 2 : 0);
    if (q >= p + record_size(byte_at(image, p)) || q >= image.length)
        return false;
    const unsigned code = byte_at(image, q);
    return code == MN_EQU || code == MN_ORG || code == MN_DS || code == MN_DEFS ||
           code == MN_INCLUDE;
}

/*
 * The record's class, from its shape's where the cache holds it; else read
 * from its statement: whether the shape alone decides it.  `ids` are the
 * file's symbols that a shape may name.
 */
bool shape_class_of(const source_image &image, std::size_t p, const std::vector<std::size_t> &ids,
                    class_reader &g, shape_class *known) {
    const bool shaped = shape_of(image, p, ids, g.shape);
    if (shaped && cached_class(g.shapes, g.shape, known))
        return true;
    record_class c;
    read_statement(image, p, g.statement);
    classify(g.sizes, image, g.statement, c);
    *known = shape_class{c.kind, static_cast<unsigned char>(c.size), c.error, g.statement.mnemonic};
    const bool decided = shaped && is_shaped(c.kind);
    if (decided)
        keep_class(g.shapes, g.shape, *known);
    return decided;
}

} // namespace

class_reader empty_class_reader() {
    return class_reader{empty_shape_cache(), {}, no_sizes(), {}};
}

void read_classes(const source_image &image, std::size_t p, std::size_t count,
                  const std::vector<std::size_t> &ids, class_reader &reader, early_class *out) {
    walk_piece(image, p, count, [&](std::size_t q, std::size_t n) {
        shape_class c;
        if (read_by_walk(image, q) || !shape_class_of(image, q, ids, reader, &c))
            out[n] = early_class{record_kind::nothing, 0, assembly_error::none, EARLY_NONE};
        else
            out[n] = early_class{c.kind, c.size, c.error,
                                 c.mnemonic == MN_END ? EARLY_END : EARLY_CLASS};
    });
}
