#include "z80/classes.h"

namespace {

/* A class that the record's shape alone decides, whose records a walk needs no tokens of. */
bool is_shaped(record_kind kind) {
    return kind == record_kind::nothing || kind == record_kind::instruction ||
           kind == record_kind::data;
}

} // namespace

bool classify_record(const source_image &image, std::size_t p, const std::vector<std::size_t> &ids,
                     class_reading &g, record_class &c, unsigned *mnemonic, bool *decided) {
    const bool shaped = shape_of(image, p, ids, g.shape);
    shape_class known;
    if (shaped && cached_class(g.shapes, g.shape, &known)) {
        c = record_class{
            known.kind, {operand_kind::none, operand_kind::none}, {}, known.size, known.error};
        *mnemonic = known.mnemonic;
        *decided = true;
        return false;
    }
    read_statement(image, p, g.statement);
    classify(g.sizes, image, g.statement, c);
    *mnemonic = g.statement.mnemonic;
    *decided = shaped && is_shaped(c.kind);
    if (*decided)
        keep_class(g.shapes, g.shape,
                   shape_class{c.kind, static_cast<unsigned char>(c.size), c.error, *mnemonic});
    return true;
}

class_reader empty_class_reader() {
    return class_reader{empty_shape_cache(), {}, no_sizes(), {}};
}

void read_classes(const source_image &image, std::size_t p, std::size_t count,
                  const std::vector<std::size_t> &ids, class_reader &reader, early_class *out) {
    class_reading g{reader.shapes, reader.shape, reader.sizes, reader.statement};
    for (std::size_t n = 0; n < count && p < image.length && byte_at(image, p) != END_OF_LINES;
         ++n, p += record_size(byte_at(image, p))) {
        record_class c;
        unsigned mnemonic = 0;
        bool decided = false;
        classify_record(image, p, ids, g, c, &mnemonic, &decided);
        const unsigned char end = mnemonic == MN_END ? EARLY_END : EARLY_CLASS;
        out[n] = early_class{c.kind, static_cast<unsigned char>(c.size), c.error,
                             decided ? end : EARLY_NONE};
    }
}
