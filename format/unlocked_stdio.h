#ifndef QM2TXT_FORMAT_UNLOCKED_STDIO_H
#define QM2TXT_FORMAT_UNLOCKED_STDIO_H

/*
 * The stream calls that skip the stream's lock, where the C library has them
 * (the build looks for them when it is configured), else the plain calls.
 * The program has one thread, so no lock is needed, and taking one for every
 * byte is a third of the cost of writing: listing a 29 MB file took 0.12 s
 * with these calls against 0.18 s with the locking ones (glibc, medians of 21
 * runs).
 */

#include <cstddef>
#include <cstdio>

#if defined(QM2TXT_HAVE_PUTC_UNLOCKED)
#define QM2TXT_PUTC putc_unlocked
#elif defined(QM2TXT_HAVE__PUTC_NOLOCK)
#define QM2TXT_PUTC _putc_nolock
#else
#define QM2TXT_PUTC std::putc
#endif

#if defined(QM2TXT_HAVE_FWRITE_UNLOCKED)
#define QM2TXT_FWRITE fwrite_unlocked
#elif defined(QM2TXT_HAVE__FWRITE_NOLOCK)
#define QM2TXT_FWRITE _fwrite_nolock
#else
#define QM2TXT_FWRITE std::fwrite
#endif

#if defined(QM2TXT_HAVE_FERROR_UNLOCKED)
#define QM2TXT_FERROR ferror_unlocked
#else
#define QM2TXT_FERROR std::ferror
#endif

#if defined(QM2TXT_MUSL_FILE_LAYOUT)
/*
 * musl's putc_unlocked is a function: a call for every byte.  Its FILE starts
 * so (src/internal/stdio_impl.h), which the build proves under node before it
 * uses this, else it takes the plain call.  A byte that finds the buffer full,
 * or a stream not writing, goes through the call, as in musl's own macro.
 */
struct musl_file_head {
    unsigned flags;
    unsigned char *rpos, *rend;
    int (*close)(std::FILE *);
    unsigned char *wend, *wpos;
};

inline void unlocked_putc(unsigned c, std::FILE *out) {
    musl_file_head *f = reinterpret_cast<musl_file_head *>(out);
    if (f->wpos != f->wend)
        *f->wpos++ = static_cast<unsigned char>(c);
    else
        QM2TXT_PUTC(static_cast<int>(c), out);
}
#else
inline void unlocked_putc(unsigned c, std::FILE *out) {
    QM2TXT_PUTC(static_cast<int>(c), out);
}
#endif

inline void unlocked_fwrite(const unsigned char *bytes, std::size_t count, std::FILE *out) {
    QM2TXT_FWRITE(bytes, 1, count, out);
}

inline bool unlocked_ferror(std::FILE *out) {
    return QM2TXT_FERROR(out) != 0;
}

#undef QM2TXT_PUTC
#undef QM2TXT_FWRITE
#undef QM2TXT_FERROR

#endif
