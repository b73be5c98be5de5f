#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#ifdef QM2TXT_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif

#include "workers/workers.h"

namespace {

/* More threads than this gain little: the caller's writing of the pieces keeps up with no more. */
constexpr std::size_t MOST_WORKERS = 4;

struct shared_work {
    shared_work(const ordered_work &work, std::size_t count, std::size_t buffers)
        : w(work), pieces(count), ahead(buffers), done(buffers, 0) {}
    const ordered_work &w;
    std::size_t pieces;
    std::size_t ahead;
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;  /* the next piece to do */
    std::size_t taken = 0; /* the pieces taken */
    /* Piece i is done when done[i % ahead] is i + 1. */
    std::vector<std::size_t> done;
    bool stopped = false;
};

/* The next piece for a worker, once its buffer is free; false when none is left. */
bool next_piece(shared_work &s, std::size_t *index) {
    std::unique_lock<std::mutex> held(s.lock);
    s.changed.wait(held,
                   [&] { return s.stopped || s.next >= s.pieces || s.next < s.taken + s.ahead; });
    if (s.stopped || s.next >= s.pieces)
        return false;
    *index = s.next++;
    return true;
}

void work_on(shared_work &s, std::size_t worker) {
    for (std::size_t i = 0; next_piece(s, &i);) {
        s.w.work(s.w.context, i, worker);
        std::lock_guard<std::mutex> held(s.lock);
        s.done[i % s.ahead] = i + 1;
        s.changed.notify_all();
    }
}

/* Waits for piece i, takes it, and frees its buffer; false if the take stops the work. */
bool take_piece(shared_work &s, std::size_t i) {
    {
        std::unique_lock<std::mutex> held(s.lock);
        s.changed.wait(held, [&] { return s.done[i % s.ahead] == i + 1; });
    }
    const bool more = s.w.take(s.w.context, i);
    std::lock_guard<std::mutex> held(s.lock);
    s.taken = i + 1;
    s.stopped = !more;
    s.changed.notify_all();
    return more;
}

/*
 * The processors that the program may run on: a process may be held to
 * fewer than the machine has, and more workers than those only take turns.
 */
std::size_t usable_processors() {
#ifdef QM2TXT_HAVE_SCHED_GETAFFINITY
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

std::size_t workers_for(std::size_t pieces) {
    const std::size_t processors = std::max<std::size_t>(1, usable_processors());
    return std::max<std::size_t>(1, std::min({processors, MOST_WORKERS, pieces}));
}

bool do_in_order(std::size_t pieces, std::size_t ahead, const ordered_work &w) {
    const std::size_t workers = workers_for(pieces);
    if (workers == 1)
        return do_in_turn(pieces, w);
    shared_work s(w, pieces, ahead);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < workers; ++k)
        threads.emplace_back(work_on, std::ref(s), k);
    bool more = true;
    for (std::size_t i = 0; i < pieces && more; ++i)
        more = take_piece(s, i);
    for (std::thread &t : threads)
        t.join();
    return more;
}
