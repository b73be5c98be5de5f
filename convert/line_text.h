#ifndef QM2TXT_CONVERT_LINE_TEXT_H
#define QM2TXT_CONVERT_LINE_TEXT_H

/*
 * The text that the conversion writes, a line or a block of lines: bytes[0,
 * size) of a buffer grown ahead of the writes.  Most pieces are a name, a
 * keyword or a separator of a few bytes, which are copied without a call.
 */

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "format/number.h"

/*
 * An allocator that leaves the bytes of a grown buffer as they come: every
 * byte below `size` is written before it is read, and zeroing the rest of a
 * block's buffer each time it doubles costs as much as a copy.
 */
template <class T> struct unzeroed_allocator {
    using value_type = T;
    unzeroed_allocator() = default;
    template <class U> unzeroed_allocator(const unzeroed_allocator<U> &) {}
    T *allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T *p, std::size_t n) { std::allocator<T>{}.deallocate(p, n); }
    template <class U> void construct(U *) noexcept {}
    template <class U> void construct(U *p, const U &v) noexcept { *p = v; }
    template <class U> bool operator==(const unzeroed_allocator<U> &) const { return true; }
    template <class U> bool operator!=(const unzeroed_allocator<U> &) const { return false; }
};

struct line_text {
    std::vector<char, unzeroed_allocator<char>> bytes;
    std::size_t size = 0;
};

/* Makes room for n bytes more, and some to spare for the writes after them. */
void grow(line_text &t, std::size_t n);

/*
 * The writes below are on the conversion's hottest path, and each is a few
 * instructions: they are inlined wherever they are called.
 */
#define QM2ASM_INLINE [[gnu::always_inline]] inline

QM2ASM_INLINE char *room(line_text &t, std::size_t n) {
    if (t.bytes.size() - t.size < n)
        grow(t, n);
    return t.bytes.data() + t.size;
}

/* Copies n bytes, a short run in two moves that may overlap, which read only the n bytes. */
QM2ASM_INLINE void append(line_text &t, const char *text, std::size_t n) {
    char *to = room(t, n);
    if (n >= 8 && n <= 16) {
        std::memcpy(to, text, 8);
        std::memcpy(to + n - 8, text + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, text, 4);
        std::memcpy(to + n - 4, text + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = text[i];
    } else {
        std::memcpy(to, text, n);
    }
    t.size += n;
}

QM2ASM_INLINE line_text &operator+=(line_text &t, std::string_view text) {
    append(t, text.data(), text.size());
    return t;
}

QM2ASM_INLINE line_text &operator+=(line_text &t, char c) {
    *room(t, 1) = c;
    ++t.size;
    return t;
}

/* A keyword's or a separator's text: a literal's length is known where it is written. */
QM2ASM_INLINE line_text &operator+=(line_text &t, const char *text) {
    return t += std::string_view(text);
}

/*
 * The hex and binary digits of each byte value, as the number's notation
 * writes them after its "$" or "%", taken from the notation's writers once: a
 * word's digits are its high byte's and then its low byte's.
 */
struct byte_digits {
    char hex[256][2];
    char binary[256][8];
};

extern const byte_digits BYTE_DIGITS;

/* Appends the digits of the value, a byte's or a word's, from one of the tables. */
template <std::size_t N>
QM2ASM_INLINE void append_digits(line_text &t, char sign, const char (&table)[256][N],
                                 std::uint16_t value) {
    char *to = room(t, 1 + 2 * N);
    to[0] = sign;
    std::size_t n = 1;
    if (number_notation::is_word(value)) {
        std::memcpy(to + n, table[value >> 8], N);
        n += N;
    }
    std::memcpy(to + n, table[value & 0xFF], N);
    t.size += n + N;
}

/* Appends the value in the notation of the number token, which is one of the three. */
inline void append_number(unsigned token, std::uint16_t value, line_text &t) {
    if (token == TOK_HEX)
        return append_digits(t, '$', BYTE_DIGITS.hex, value);
    if (token == TOK_BINARY)
        return append_digits(t, '%', BYTE_DIGITS.binary, value);
    /* Five digits at most, "65535", in room for append's moves of up to sixteen bytes. */
    char digits[17];
    std::size_t count = 0;
    number_notation::write_decimal(
        value, [&digits, &count](unsigned c) { digits[count++] = static_cast<char>(c); });
    append(t, digits, count);
}

/* Takes n bytes out from byte `at` on. */
inline void erase_at(line_text &t, std::size_t at, std::size_t n) {
    std::memmove(t.bytes.data() + at, t.bytes.data() + at + n, t.size - at - n);
    t.size -= n;
}

/* Puts c in at byte `at`. */
inline void insert_at(line_text &t, std::size_t at, char c) {
    room(t, 1);
    std::memmove(t.bytes.data() + at + 1, t.bytes.data() + at, t.size - at);
    t.bytes[at] = c;
    ++t.size;
}

/* The text from byte `from` on; it holds until the next write. */
inline std::string_view text_of(const line_text &t, std::size_t from = 0) {
    return std::string_view(t.bytes.data() + from, t.size - from);
}

#undef QM2ASM_INLINE

#endif
