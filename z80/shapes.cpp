#include "z80/shapes.h"

#include <cstring>

#include "format/statement.h"

namespace {

/* The cache stops taking shapes at half its slots, so that a probe ends soon. */
constexpr std::size_t SHAPE_SLOTS = std::size_t{1} << 15;
constexpr std::size_t MOST_SHAPES = SHAPE_SLOTS / 2;

/*
 * A string as its class reads it: how many characters it holds, and whether
 * its closing quote ends it before the record's end.  Where it ends.
 */
std::size_t add_string(const source_image &image, std::size_t from, std::size_t end,
                       unsigned char *out, std::size_t &length) {
    const auto *text = image.bytes + from;
    const auto *quote =
        static_cast<const unsigned char *>(std::memchr(text, TOK_STRING, end - from));
    const std::size_t count =
        quote != nullptr ? static_cast<std::size_t>(quote - text) : end - from;
    out[length++] = static_cast<unsigned char>(count | (quote != nullptr ? 0x80 : 0));
    return quote != nullptr ? from + count + 1 : end;
}

/* The shape's bytes hashed eight at a time, the last eight filled out with zeros. */
std::uint32_t hash_of(unsigned char *bytes, std::size_t length) {
    std::memset(bytes + length, 0, 8);
    std::uint64_t hash = 14695981039346656037u;
    for (std::size_t k = 0; k < length; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + k, 8);
        hash = (hash ^ word) * 1099511628211u;
        hash ^= hash >> 29;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool is_taken(const std::vector<std::size_t> &ids, unsigned index) {
    return index < ids.size() && ids[index] != NO_INDEX;
}

/* A shape's bytes in words of eight, as the pool keeps them, the last filled out with zeros. */
std::size_t padded(std::size_t length) {
    return (length + 7) & ~std::size_t{7};
}

bool same_shape(const shape_cache &cache, const shape_slot &slot, const record_shape &shape) {
    if (slot.hash != shape.hash || slot.length != shape.length)
        return false;
    const unsigned char *kept = cache.pool.data() + slot.at;
    for (std::size_t k = 0; k < shape.length; k += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, kept + k, 8);
        std::memcpy(&b, shape.bytes + k, 8);
        if (a != b)
            return false;
    }
    return true;
}

/* The slot that holds the shape, or the free slot where it would go. */
std::size_t slot_of(const shape_cache &cache, const record_shape &shape) {
    std::size_t at = shape.hash & (SHAPE_SLOTS - 1);
    while (cache.slots[at].used && !same_shape(cache, cache.slots[at], shape))
        at = (at + 1) & (SHAPE_SLOTS - 1);
    return at;
}

} // namespace

/*
 * The tokens are taken as a record's statement reads them: a number's and a
 * symbol's two bytes are left out, and so are the bytes that mean nothing
 * and the comment, which no statement reads.  A number's base does not
 * change what the record is, so every number takes the one code.
 */
bool shape_of(const source_image &image, std::size_t p, const std::vector<std::size_t> &ids,
              record_shape &shape) {
    const std::size_t end = p + record_size(byte_at(image, p));
    if (end > image.length)
        return false;
    const unsigned char *bytes = image.bytes;
    unsigned char *out = shape.bytes;
    std::size_t length = 0;
    std::size_t q = p + 1 + (is_labelled(image, p) ? 2 : 0);
    bool mnemonic_pending = true;
    while (q < end) {
        const unsigned char code = bytes[q++];
        if (code == TOK_COMMENT)
            break;
        if (is_number_token(code)) {
            out[length++] = TOK_DECIMAL;
            q += 2;
        } else if (code >= TOK_KEYWORD_FIRST) {
            const bool symbol = code == TOK_SYMBOL && !mnemonic_pending;
            mnemonic_pending = false;
            if (symbol && !is_taken(ids, read_u16(image, q)))
                return false;
            out[length++] = code;
            q += symbol ? 2 : 0;
        } else if (is_operator_token(code)) {
            out[length++] = code;
        } else if (code == TOK_STRING) {
            out[length++] = code;
            q = add_string(image, q, end, out, length);
        }
    }
    shape.length = length;
    shape.hash = hash_of(out, length);
    return true;
}

shape_cache empty_shape_cache() {
    return shape_cache{std::vector<shape_slot>(SHAPE_SLOTS), {}, 0};
}

bool cached_class(const shape_cache &cache, const record_shape &shape, shape_class *c) {
    const shape_slot &slot = cache.slots[slot_of(cache, shape)];
    if (slot.used)
        *c = slot.c;
    return slot.used;
}

void keep_class(shape_cache &cache, const record_shape &shape, const shape_class &c) {
    if (cache.used >= MOST_SHAPES)
        return;
    shape_slot &slot = cache.slots[slot_of(cache, shape)];
    if (slot.used)
        return;
    slot = shape_slot{shape.hash, static_cast<std::uint32_t>(cache.pool.size()),
                      static_cast<unsigned char>(shape.length), true, c};
    cache.pool.insert(cache.pool.end(), shape.bytes, shape.bytes + padded(shape.length));
    ++cache.used;
}
