/*
 * Runs the pieces in turn on the caller's thread.
 */
#include "workers/workers.h"

std::size_t workers_for(std::size_t) {
    // Matches do_in_turn, which passes only worker 0.
    return 1;
}

bool do_in_order(std::size_t pieces, std::size_t, const ordered_work &w) {
    return do_in_turn(pieces, w);
}
