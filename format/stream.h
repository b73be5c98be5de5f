#ifndef QM2TXT_FORMAT_STREAM_H
#define QM2TXT_FORMAT_STREAM_H

/*
 * The output primitives of the format and the listing.  They use the stream
 * calls that skip the lock where the C library has them (the build looks for
 * them when it is configured); the program has one thread, so no stream's lock
 * is needed.  A failed write leaves the stream's error flag set, and
 * output_failed reads it.
 */

#include <cstddef>
#include <cstdio>

inline void put_char(unsigned c, std::FILE *out) {
#if defined(QM2TXT_HAVE_PUTC_UNLOCKED)
    putc_unlocked(static_cast<int>(c), out);
#elif defined(QM2TXT_HAVE__PUTC_NOLOCK)
    _putc_nolock(static_cast<int>(c), out);
#else
    std::putc(static_cast<int>(c), out);
#endif
}

inline void put_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out) {
#if defined(QM2TXT_HAVE_FWRITE_UNLOCKED)
    fwrite_unlocked(bytes, 1, count, out);
#elif defined(QM2TXT_HAVE__FWRITE_NOLOCK)
    _fwrite_nolock(bytes, 1, count, out);
#else
    std::fwrite(bytes, 1, count, out);
#endif
}

inline bool output_failed(std::FILE *out) {
#if defined(QM2TXT_HAVE_FERROR_UNLOCKED)
    return ferror_unlocked(out) != 0;
#else
    return std::ferror(out) != 0;
#endif
}

/* The digits of a hexadecimal number and of a \xNN escape. */
inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

inline void put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        put_char(static_cast<unsigned char>(*text), out);
}

/*
 * How the bytes that come from the file (a comment's text, a string's
 * characters, a symbol's name) are written: exactly as they stand, or, for a
 * terminal, with every byte that a terminal would act on written as \xNN.
 */
enum class byte_form { exact, visible };

/* The C0 controls but TAB, DEL, and every byte from 0x80 (C1 controls and UTF-8 parts). */
inline bool acts_on_terminal(unsigned c) {
    return (c < 0x20 && c != '\t') || c >= 0x7F;
}

void put_visible_char(unsigned c, std::FILE *out);
void put_visible_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out);

inline void put_file_char(unsigned c, byte_form form, std::FILE *out) {
    if (form == byte_form::exact)
        put_char(c, out);
    else
        put_visible_char(c, out);
}

inline void put_file_bytes(const unsigned char *bytes, std::size_t count, byte_form form,
                           std::FILE *out) {
    if (form == byte_form::exact)
        put_bytes(bytes, count, out);
    else
        put_visible_bytes(bytes, count, out);
}

#endif
