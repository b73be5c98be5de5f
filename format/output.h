#ifndef QM2TXT_FORMAT_OUTPUT_H
#define QM2TXT_FORMAT_OUTPUT_H

#include <cstddef>
#include <cstdio>

/*
 * The listing is written a character at a time into the stream's own buffer.
 * The program has one thread, so the stream's lock is not taken; a failed write
 * leaves the stream's error flag set for the caller to check at the end.
 */
inline void put_char(unsigned c, std::FILE *out) {
    putc_unlocked(static_cast<int>(c), out);
}

inline void put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        put_char(static_cast<unsigned char>(*text), out);
}

inline void put_bytes(const unsigned char *bytes, std::size_t count, std::FILE *out) {
    fwrite_unlocked(bytes, 1, count, out);
}

#endif
