#ifndef QM2TXT_WORKERS_WORKERS_H
#define QM2TXT_WORKERS_WORKERS_H

/*
 * Pieces of work done on the machine's processors and taken in order on
 * the caller's thread: the first pass reads the classes of a file's records
 * one piece at a time and takes them in the file's order, and the lines of
 * a file convert one piece at a time, each alone, and are written in the
 * file's order.  Where the program has no threads, as in the browser, each
 * piece is done and taken in turn.
 */

#include <cstddef>

struct ordered_work {
    /* Does piece `index` with the worker's own buffers, on any thread. */
    void (*work)(void *context, std::size_t index, std::size_t worker);
    /* Takes piece `index`, done, on the caller's thread; false stops the work. */
    bool (*take)(void *context, std::size_t index);
    void *context;
};

/* How many workers do `pieces` pieces: each `worker` that the work is given is below it. */
std::size_t workers_for(std::size_t pieces);

/*
 * Does and takes each piece below `pieces`, no piece done more than `ahead`
 * pieces after the one being taken, so that `ahead` pieces' buffers serve
 * them all, piece i in buffer i % ahead.  Returns false if a take did.
 */
bool do_in_order(std::size_t pieces, std::size_t ahead, const ordered_work &w);

/* Does and takes each piece in turn, on the caller's thread alone. */
inline bool do_in_turn(std::size_t pieces, const ordered_work &w) {
    for (std::size_t i = 0; i < pieces; ++i) {
        w.work(w.context, i, 0);
        if (!w.take(w.context, i))
            return false;
    }
    return true;
}

#endif
