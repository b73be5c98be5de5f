/*
 * Finds the symbols whose open EQU values lead back to themselves. It first builds a graph with an
 * edge from each open EQU to the open EQUs its value names, then splits that graph into strongly
 * connected components with an explicit call stack. A symbol is reported when its component has
 * several members or when it names itself directly.
 */
#include "z80/cycles.h"

#include <algorithm>

namespace {

// The event is looked up only after the definer and known tests have passed, so keep this order.
bool is_open_equ(const run &r, std::size_t id) {
    const run_symbol &s = r.symbols[id];
    return s.definer != NO_INDEX && !s.known && r.events[s.event].kind == record_kind::equ;
}

/* For each open EQU's symbol, the open EQUs' symbols that its value names. */
std::vector<std::vector<std::size_t>> open_equ_edges(const run &r) {
    std::vector<std::vector<std::size_t>> edges(r.symbols.size());
    std::vector<token> scratch(MOST_VALUE_TOKENS);
    std::vector<unsigned> named;
    for (std::size_t id = 0; id < r.symbols.size(); ++id) {
        if (!is_open_equ(r, id))
            continue;
        const run_event &e = r.events[r.symbols[id].event];
        named.clear();
        symbols_in(event_tokens(r, e, scratch.data()), named);
        // A token's index counts within its own file, so it goes through that file's ids to a
        // symbol of the whole run.
        const std::vector<std::size_t> &ids = r.file_ids[e.file];
        for (unsigned index : named)
            if (index < ids.size() && ids[index] != NO_INDEX && is_open_equ(r, ids[index]))
                edges[id].push_back(ids[index]);
    }
    return edges;
}

/*
 * The strongly connected components of the graph, by Tarjan's walk made
 * with a stack of its own, as a chain of EQUs may be as long as a table of
 * symbols: each node's component, numbered from 0.
 */
struct component_walk {
    const std::vector<std::vector<std::size_t>> &edges;
    std::vector<std::size_t> order, low, component, stack;
    std::vector<bool> on_stack;
    std::size_t next_order = 0, components = 0;
};

void enter(component_walk &w, std::size_t v,
           std::vector<std::pair<std::size_t, std::size_t>> &calls) {
    // The order also marks v as visited; NO_INDEX means not yet reached.
    w.order[v] = w.low[v] = w.next_order++;
    w.stack.push_back(v);
    w.on_stack[v] = true;
    calls.emplace_back(v, 0);
}

void close_component(component_walk &w, std::size_t v) {
    for (std::size_t u = NO_INDEX; u != v;) {
        u = w.stack.back();
        w.stack.pop_back();
        w.on_stack[u] = false;
        w.component[u] = w.components;
    }
    ++w.components;
}

void walk_from(component_walk &w, std::size_t root) {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    enter(w, root, calls);
    while (!calls.empty()) {
        auto &[v, next] = calls.back();
        if (next < w.edges[v].size()) {
            // Advance next before enter, which may reallocate calls and leave v and next dangling.
            const std::size_t u = w.edges[v][next++];
            if (w.order[u] == NO_INDEX)
                enter(w, u, calls);
            else if (w.on_stack[u])
                w.low[v] = std::min(w.low[v], w.order[u]);
            continue;
        }
        // v refers into calls, so it is copied before the pop.
        const std::size_t done = v;
        calls.pop_back();
        if (!calls.empty())
            w.low[calls.back().first] = std::min(w.low[calls.back().first], w.low[done]);
        // With A naming B and B naming A, B's low falls to 0, so only A closes, taking both.
        if (w.low[done] == w.order[done])
            close_component(w, done);
    }
}

} // namespace

std::vector<bool> cyclic_symbols(const run &r) {
    const std::vector<std::vector<std::size_t>> edges = open_equ_edges(r);
    const std::size_t n = edges.size();
    component_walk w{edges,
                     std::vector<std::size_t>(n, NO_INDEX),
                     std::vector<std::size_t>(n),
                     std::vector<std::size_t>(n),
                     {},
                     std::vector<bool>(n)};
    // A symbol without edges starts no walk, though another symbol's walk may still reach it.
    for (std::size_t v = 0; v < n; ++v)
        if (w.order[v] == NO_INDEX && !edges[v].empty())
            walk_from(w, v);
    std::vector<std::size_t> size(w.components);
    for (std::size_t v = 0; v < n; ++v)
        if (w.order[v] != NO_INDEX)
            ++size[w.component[v]];
    // A component of one is cyclic only with an edge to itself, as in X EQU X+1.
    std::vector<bool> cyclic(n);
    for (std::size_t v = 0; v < n; ++v)
        cyclic[v] = w.order[v] != NO_INDEX &&
                    (size[w.component[v]] > 1 ||
                     std::find(edges[v].begin(), edges[v].end(), v) != edges[v].end());
    return cyclic;
}
