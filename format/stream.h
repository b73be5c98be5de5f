#ifndef QM2TXT_FORMAT_STREAM_H
#define QM2TXT_FORMAT_STREAM_H

/*
 * Everything that differs between platforms is here and in stream.cpp: the
 * stream calls that skip the lock, where the C library has them (the build
 * looks for them when it is configured), binary mode, terminals and file sizes.
 * The program has one thread, so no stream's lock is needed.  A failed write
 * leaves the stream's error flag set; output_failed reads it.
 */

#include <cstddef>
#include <cstdint>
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

inline void put_text(const char *text, std::FILE *out) {
    for (; *text != '\0'; ++text)
        put_char(static_cast<unsigned char>(*text), out);
}

/* Makes the stream pass every byte unchanged, as it is on POSIX systems. */
void use_binary_mode(std::FILE *stream);

bool is_terminal(std::FILE *stream);

/* What the system reports of an open stream; `known` is false if it could not say. */
struct stream_size {
    bool known;
    bool regular_file;
    std::uint64_t bytes;
};

stream_size size_of_stream(std::FILE *stream);

#endif
