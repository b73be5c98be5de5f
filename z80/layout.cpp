#include "z80/run.h"

namespace {

struct lookup {
    const run *r;
    std::size_t file;
};

bool symbol_value(const void *context, unsigned index, long *value) {
    const lookup &l = *static_cast<const lookup *>(context);
    const run_symbol &s = l.r->symbols[l.r->file_ids[l.file][index]];
    *value = s.value;
    return s.known && !s.diverged;
}

void define(run &r, std::size_t id, bool known, long value) {
    r.symbols[id].known = known;
    r.symbols[id].value = value & 0xFFFF;
}

/* Where a walk stands: the address, whether it is known, and why not. */
struct place {
    long here;
    bool known;
    std::size_t cause;
};

/*
 * What the event does to the place after its own address: an ORG moves it,
 * a DS adds its size, which is 0 where its value is not known.
 */
void step(const run_event &e, std::size_t index, place &at) {
    const bool ok = e.value_known;
    if (e.kind == record_kind::org) {
        at.here = ok ? e.value : at.here;
        at.known = ok;
        at.cause = ok ? NO_INDEX : index;
    } else if (e.kind == record_kind::space) {
        at.here += ok ? e.value : 0;
        at.known = at.known && ok;
        at.cause = ok ? at.cause : index;
    }
}

/*
 * One walk of the first pass: each event's address, each label's and EQU's
 * value.  A symbol defined further on has the value of the walk before.
 * While `guessing`, a DS whose size names a symbol not known yet keeps the
 * size of the walk before, so that the labels after it have addresses: the
 * size of DS L2-L1, where both labels follow it, is then known on the next
 * walk.  Returns whether it guessed.
 */
bool walk(run &r, bool guessing) {
    bool guessed = false;
    place at{0, true, NO_INDEX};
    token scratch[MOST_VALUE_TOKENS];
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        run_event &e = r.events[i];
        at.here += static_cast<long>(e.gap);
        e.address = at.here;
        e.address_known = at.known;
        e.cause = at.cause;
        value_result v{value_error::not_an_expression, 0, 0};
        if (e.token_count != 0)
            v = value_of(r, e.file, at.known, at.here, event_tokens(r, e, scratch));
        e.value_known = v.error == value_error::none;
        e.value = static_cast<std::uint16_t>(v.value);
        if (e.kind == record_kind::org)
            step(e, i, at);
        if (e.label != NO_INDEX)
            define(r, e.label, e.kind == record_kind::equ ? e.value_known : at.known,
                   e.kind == record_kind::equ ? e.value : at.here);
        const bool guess = e.kind == record_kind::space && !e.value_known && guessing &&
                           v.error == value_error::unknown_symbol;
        guessed = guessed || guess;
        if (guess)
            at.here += e.guess;
        else if (e.kind == record_kind::space)
            step(e, i, at);
        if (e.kind == record_kind::space && e.value_known)
            e.guess = e.value;
    }
    return guessed;
}

struct symbol_state {
    bool known;
    long value;
    bool operator==(const symbol_state &o) const {
        return known == o.known && (!known || value == o.value);
    }
};

void states_of(const run &r, std::vector<symbol_state> &states) {
    states.clear();
    for (const run_symbol &s : r.symbols)
        states.push_back(symbol_state{s.known, s.value});
}

} // namespace

token_slice event_tokens(const run &r, const run_event &e, token *scratch) {
    const kept_token *kept = r.tokens.data() + e.first_token;
    for (std::size_t i = 0; i < e.token_count; ++i) {
        const kept_token &k = kept[i];
        const bool string = k.kind == token_kind::string;
        const std::size_t text = string ? e.offset + (k.value & 0xFFu) : 0;
        scratch[i] =
            token{k.kind, k.code, string ? 0u : k.value, text, string ? text + (k.value >> 8) : 0};
    }
    return token_slice{scratch, e.token_count};
}

value_result value_of(const run &r, std::size_t file, bool here_known, long here,
                      token_slice tokens) {
    lookup l{&r, file};
    value_source values{symbol_value, &l, here_known, here};
    return evaluate(tokens, r.files[file].image, values);
}

namespace {

/*
 * Walks with guesses until no symbol changes: whether a walk guessed, and
 * in `settled` whether the symbols stopped changing.  A value that changes
 * on every walk, past as many walks as there are definitions, is a cycle.
 */
bool settle(run &r, std::size_t definitions, std::size_t *passes, bool *settled) {
    bool guessed = false;
    std::vector<symbol_state> before, after;
    for (std::size_t walks = 1;; ++walks) {
        states_of(r, before);
        guessed = walk(r, true) || guessed;
        states_of(r, after);
        *settled = after == before;
        if (*settled || walks > definitions + 2) {
            for (std::size_t k = 0; k < after.size(); ++k)
                r.symbols[k].diverged = r.symbols[k].diverged || !(after[k] == before[k]);
            *passes += walks;
            return guessed;
        }
    }
}

/* Every symbol not known, and every DS of the size `size` for the first guess. */
void start_again(run &r, long size) {
    for (run_symbol &s : r.symbols)
        s.known = false;
    for (run_event &e : r.events)
        if (e.kind == record_kind::space)
            e.guess = static_cast<std::uint16_t>(size);
}

} // namespace

/*
 * The first pass: walks until no symbol changes; a chain of EQUs in reverse
 * order takes a walk for each.  Where a DS was walked on a guess, the walks
 * start again from another guess: a symbol that then settles otherwise, as
 * in DS L-$ before L:, has no one value, and is a cycle.  A last walk
 * without guesses leaves a DS whose size is still not known, and what
 * follows it, without an address.
 */
std::size_t first_pass(run &r) {
    std::size_t definitions = 0, passes = 0;
    for (const run_symbol &s : r.symbols)
        definitions += s.definer != NO_INDEX;
    bool settled = false;
    const bool guessed = settle(r, definitions, &passes, &settled);
    if (guessed) {
        std::vector<symbol_state> first, second;
        states_of(r, first);
        start_again(r, 1);
        settle(r, definitions, &passes, &settled);
        states_of(r, second);
        for (std::size_t k = 0; k < first.size(); ++k)
            r.symbols[k].diverged = r.symbols[k].diverged || !(first[k] == second[k]);
    }
    /* Walks that settled without a guess end as the last walk without guesses would. */
    if (guessed || !settled) {
        walk(r, false);
        ++passes;
    }
    for (run_symbol &s : r.symbols)
        s.known = s.known && !s.diverged;
    return passes;
}

namespace {

/* The segment's records up to `end`, as the last walk placed them. */
void visit_segment(const run &r, const run_segment &g, std::size_t end, std::size_t &event,
                   place &at, const laid_visitor &v) {
    const source_image &image = r.files[g.file].image;
    assembled_record out{
        g.file,       g.offset, g.line, false, false, 0, 0, 0, false, 0, assembly_error::none,
        std::string()};
    for (std::size_t i = g.first; i < end; ++i, ++out.line) {
        const run_record &rec = r.records[i];
        out.after_end = rec.after_end;
        out.error = rec.error;
        out.size = rec.size;
        out.value_known = false;
        out.value = 0;
        if (rec.after_end) {
            out.address_known = false;
            out.address = 0;
        } else if (rec.event) {
            const run_event &e = r.events[event];
            at = place{e.address, e.address_known, e.cause};
            out.value_known = e.value_known;
            out.value = e.value & 0xFFFF;
            if (e.kind == record_kind::space)
                out.size = e.value_known ? static_cast<std::size_t>(e.value) : 0;
            if (e.kind == record_kind::org)
                step(e, event, at);
            out.address_known = e.address_known;
            out.address = e.address;
            if (e.kind == record_kind::space)
                step(e, event, at);
            ++event;
        } else {
            out.address_known = at.known;
            out.address = at.here;
        }
        v.visit(v.context, r, rec, out);
        if (!rec.after_end)
            at.here += rec.size; /* 0 for DS, whose step took its size */
        out.offset += record_size(byte_at(image, out.offset));
    }
}

} // namespace

void visit_records(const run &r, const laid_visitor &v) {
    std::size_t event = 0;
    place at{0, true, NO_INDEX};
    for (std::size_t k = 0; k < r.segments.size(); ++k) {
        const std::size_t end =
            k + 1 < r.segments.size() ? r.segments[k + 1].first : r.records.size();
        visit_segment(r, r.segments[k], end, event, at, v);
    }
}
