/*
 * Writes the cases of the whole-program differential test
 * (tests/differential.py --programs): random programs of 20 to 300 records
 * over one to three files, the main file including the others, each with
 * the Z80 code that it means, worked out by tests/program_model.cpp apart
 * from qm2asm.
 *
 * make_programs SEED COUNT DIR [--keep LIST]   writes, for N = 0 to COUNT-1,
 *     the program of seed SEED+N: DIR/N/MAIN.QM and its included files, and
 *     DIR/N/records.tsv, a line per record in the order of assembly: its
 *     index, its file, its line there, its address, its size, what it was
 *     made to test, and "certain" or "named" (a line without a certain
 *     meaning, which no target may take without a word).  DIR/programs.tsv
 *     has a line per program: N, its seed, the code it means from $8000 on in
 *     hex (or "named" if a line has no certain meaning), its files, its
 *     records, and what it was made of.  --keep LIST (such as 0-40,52) keeps
 *     only those records of each program and what they need: a smaller case.
 *
 * The programs use labels before and after their definitions, EQUs of
 * labels and of $ in both orders and in chains up to six deep, cycles of
 * EQUs, ORG several times, DS of EQUs of labels defined later, with a fill
 * or without, and DS with no one size, JR and DJNZ at and just past the ends
 * of their reach, GLOBAL, and data.  A program made to hold lines without a
 * certain meaning may also hold a label defined twice, a symbol that no file
 * defines, bytes past a byte (a label, a product of a character), a number
 * after an instruction's operands, and END before its last record.
 */

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "program_files.h"
#include "program_model.h"

using namespace fx;
using namespace programs;

namespace {

expr num(long long v, unsigned base = 0) {
    return {{' ', term::number, v, base}};
}
expr symbol_of(unsigned s, char op = ' ', long long offset = 0) {
    expr e{{' ', term::symbol, s, 0}};
    if (op != ' ')
        e.push_back({op, term::number, offset, 0});
    return e;
}

record make(decltype(record::kind) kind, std::vector<expr> values = {}, std::string tag = "") {
    record r;
    r.kind = kind;
    r.values = std::move(values);
    r.tag = std::move(tag);
    return r;
}

/* The shapes of instructions whose fields the generator fills with values of any kind. */
const std::vector<const z80::shape *> &instruction_shapes() {
    static const std::vector<const z80::shape *> all = [] {
        std::vector<const z80::shape *> found;
        for (const z80::shape &s : z80::shapes())
            if (!s.data && std::none_of(s.fields.begin(), s.fields.end(), [](z80::field f) {
                    return f == z80::field::relative || f == z80::field::size;
                }))
                found.push_back(&s);
        return found;
    }();
    return all;
}

struct span {
    unsigned first, last, size; /* two labels and the bytes between them */
};

struct generator {
    std::mt19937 rng;
    std::vector<record> out;
    std::vector<std::string> names;
    std::vector<unsigned> labels;             /* defined so far */
    std::vector<unsigned> pending_labels;     /* used, defined later */
    std::vector<std::vector<record>> pending; /* EQUs and spans, written later */
    std::vector<unsigned> addresses;          /* EQUs of addresses */
    std::vector<span> spans;
    /* A program that holds lines without a certain meaning: jumps just out of reach, odd ORGs. */
    bool odd = false;

    unsigned below(std::size_t n) { return static_cast<unsigned>(rng() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    unsigned base() { return below(3); }

    unsigned name(const char *prefix) {
        names.push_back(prefix + std::to_string(names.size()));
        return static_cast<unsigned>(names.size() - 1);
    }

    /* Writes the records now, or keeps them for later: an EQU before or after its uses. */
    void now_or_later(std::vector<record> records) {
        if (chance(50))
            out.insert(out.end(), records.begin(), records.end());
        else
            pending.push_back(std::move(records));
    }

    void equ(unsigned s, expr value, const std::string &tag) {
        record r = make(record::equ, {std::move(value)}, tag);
        r.label = static_cast<int>(s);
        now_or_later({r});
    }

    /* A symbol of a number, its EQU before or after. */
    unsigned number_symbol(long long v) {
        unsigned s = name("KN");
        equ(s, num(v, base()), "EQU of a number");
        return s;
    }

    unsigned label_to_use() {
        if (!labels.empty() && chance(50))
            return labels[below(labels.size())];
        unsigned s = name("LB");
        pending_labels.push_back(s);
        return s;
    }

    expr word_value() {
        switch (below(9)) {
        case 0:
        case 1:
            return symbol_of(label_to_use());
        case 2:
            if (!addresses.empty())
                return symbol_of(addresses[below(addresses.size())]);
            return symbol_of(label_to_use());
        case 3:
            return symbol_of(label_to_use(), chance(50) ? '+' : '-', below(40));
        case 4:
            return chance(50) ? expr{{' ', term::here, 0, 0}}
                              : expr{{' ', term::here, 0, 0}, {'+', term::number, below(30), 0}};
        case 5:
            if (!spans.empty()) {
                const span &p = spans[below(spans.size())];
                return {{' ', term::symbol, p.last, 0}, {'-', term::symbol, p.first, 0}};
            }
            return num(below(65536), base());
        case 6: {
            unsigned k = number_symbol(1 + below(20));
            return {{' ', term::number, below(4000), base()}, {'/', term::symbol, k, 0}};
        }
        case 7: {
            unsigned k = number_symbol(below(200));
            return {{' ', term::symbol, k, 0}, {'*', term::number, below(200), base()}};
        }
        case 8:
            if (odd && chance(1))
                return symbol_of(name("UD"));
            return num(below(65536), base());
        default:
            return num(below(65536), base());
        }
    }

    /* A label that an earlier record defined already. */
    void emit_label_again() {
        if (labels.empty())
            return emit_label();
        record r = make(record::label_only, {}, "label defined twice");
        r.label = static_cast<int>(labels[below(labels.size())]);
        out.push_back(r);
    }

    expr byte_value() {
        switch (below(8)) {
        case 0:
            if (!spans.empty()) {
                const span &p = spans[below(spans.size())];
                return {{' ', term::symbol, p.last, 0}, {'-', term::symbol, p.first, 0}};
            }
            return num(below(256), base());
        case 1:
            return symbol_of(number_symbol(below(256)));
        case 2:
            return {{' ', term::character, 'A' + below(26), 0}};
        case 3:
            /* Up to "U"*3 = 255 fits; rarely, a code past 85 that does not. */
            return {{' ', term::character, odd && chance(3) ? 'V' + below(5) : 'A' + below(21), 0},
                    {'*', term::number, 3, base()}};
        case 4:
            /* Rarely, a label's address, which is past a byte: no target may take it. */
            if (odd && chance(3))
                return symbol_of(label_to_use());
            return num(below(256), base());
        default:
            return num(below(256), base());
        }
    }

    expr field_value(z80::field f, bool simple) {
        bool by_symbol = !simple && chance(30);
        switch (f) {
        case z80::field::word:
            return simple ? num(below(65536), base()) : word_value();
        case z80::field::byte:
        case z80::field::port:
            return simple ? num(below(256), base()) : byte_value();
        case z80::field::displacement: {
            long long d = static_cast<long long>(below(256)) - 128;
            if (by_symbol)
                return {{'+', term::symbol, number_symbol(d), 0}};
            return {{d < 0 ? '-' : '+', term::number, d < 0 ? -d : d, base()}};
        }
        case z80::field::mode:
        case z80::field::bit:
        case z80::field::restart: {
            long long v = f == z80::field::mode ? below(3) : below(8);
            if (f == z80::field::restart)
                v *= 8;
            return by_symbol ? symbol_of(number_symbol(v)) : num(v, base());
        }
        default:
            return num(0);
        }
    }

    record instruction(const z80::shape &s, bool simple, const std::string &tag) {
        record r = make(record::instruction, {}, tag);
        r.shape = &s;
        for (z80::field f : s.fields)
            r.values.push_back(field_value(f, simple));
        return r;
    }

    /* Records of exactly `size` bytes of plain code and a DS, none of them naming a symbol. */
    std::vector<record> filler(unsigned size) {
        std::vector<record> records;
        const auto &pool = instruction_shapes();
        while (size > 0) {
            const z80::shape &s = *pool[below(pool.size())];
            if (size > 8 && chance(10)) {
                unsigned n = 1 + below(size);
                record r = make(record::ds, {num(n, base())}, "DS of a number");
                r.mnemonic = chance(50) ? mn::DS : mn::DEFS;
                records.push_back(r);
                size -= n;
            } else if (z80::size_of(s) <= size) {
                records.push_back(instruction(s, true, "code"));
                size -= z80::size_of(s);
            }
        }
        return records;
    }

    /* Two labels with a few instructions between them, whose difference is known here. */
    span make_span(std::vector<record> &records) {
        span p{name("LB"), name("LB"), 1 + below(12)};
        record first = make(record::label_only, {}, "label");
        first.label = static_cast<int>(p.first);
        record last = first;
        last.label = static_cast<int>(p.last);
        records.push_back(first);
        std::vector<record> middle = filler(p.size);
        records.insert(records.end(), middle.begin(), middle.end());
        records.push_back(last);
        return p;
    }

    void emit_span() {
        std::vector<record> records;
        spans.push_back(make_span(records));
        now_or_later(records);
    }

    void emit_label() {
        unsigned s; /* a label used before, mostly, or a new one */
        if (!pending_labels.empty() && chance(70)) {
            std::size_t at = below(pending_labels.size());
            s = pending_labels[at];
            pending_labels.erase(pending_labels.begin() + static_cast<long>(at));
        } else {
            s = name("LB");
        }
        labels.push_back(s);
        record r = chance(50)
                       ? instruction(*instruction_shapes()[below(instruction_shapes().size())],
                                     false, "code")
                       : make(record::label_only, {}, "label");
        r.label = static_cast<int>(s);
        out.push_back(r);
    }

    void emit_equ_of_address() {
        unsigned s = name("EQ");
        addresses.push_back(s);
        if (chance(40)) {
            /* $ at an EQU is its own line's address: the EQU is written here. */
            record r = make(
                record::equ,
                {chance(50) ? expr{{' ', term::here, 0, 0}}
                            : expr{{' ', term::here, 0, 0}, {'+', term::number, below(20), 0}}},
                "EQU of $");
            r.label = static_cast<int>(s);
            out.push_back(r);
            return;
        }
        equ(s, symbol_of(label_to_use(), '+', below(8)), "EQU of a label");
    }

    /* SA: EQU SB+1 ... SF: EQU a label, each EQU of one defined after it. */
    void emit_chain() {
        unsigned depth = 2 + below(5);
        std::vector<unsigned> chain;
        for (unsigned n = 0; n < depth; ++n)
            chain.push_back(name("CH"));
        std::vector<record> records;
        for (unsigned n = 0; n < depth; ++n) {
            expr value =
                n + 1 < depth ? symbol_of(chain[n + 1], '+', 1) : symbol_of(label_to_use());
            record r = make(record::equ, {value}, "EQU chain of " + std::to_string(depth));
            r.label = static_cast<int>(chain[n]);
            records.push_back(r);
        }
        addresses.push_back(chain[0]);
        now_or_later(records);
    }

    /*
     * CA: EQU CB+1 ... and the last of the first: a cycle, whose EQUs may fall
     * in different files; its first symbol is used, mostly.  Only a program
     * that holds lines without a certain meaning has one, and so for a DS
     * with no one size.
     */
    void emit_cycle() {
        if (!odd)
            return emit_data();
        unsigned length = 1 + below(3);
        std::vector<unsigned> cycle;
        for (unsigned n = 0; n < length; ++n)
            cycle.push_back(name("CY"));
        for (unsigned n = 0; n < length; ++n)
            equ(cycle[n], symbol_of(cycle[(n + 1) % length], '+', 1),
                "EQU cycle of " + std::to_string(length));
        if (chance(70))
            addresses.push_back(cycle[0]);
    }

    /* DS LD-$ and LD: right after it: any size is its own solution. */
    void emit_ds_of_itself() {
        if (!odd)
            return emit_data();
        unsigned after = name("LD");
        record r = make(record::ds, {{{' ', term::symbol, after, 0}, {'-', term::here, 0, 0}}},
                        "DS with no one size");
        r.mnemonic = chance(50) ? mn::DS : mn::DEFS;
        out.push_back(r);
        record label = make(record::label_only, {}, "label");
        label.label = static_cast<int>(after);
        out.push_back(label);
        labels.push_back(after);
    }

    void emit_ds() {
        record r = make(record::ds);
        r.mnemonic = chance(50) ? mn::DS : mn::DEFS;
        unsigned way = below(3);
        if (way == 0) {
            r.values = {num(below(40), base())};
            r.tag = "DS of a number";
        } else if (way == 1) {
            r.values = {symbol_of(number_symbol(below(40)))};
            r.tag = "DS of an EQU of a number";
        } else {
            std::vector<record> records;
            span p = make_span(records);
            unsigned size = name("SZ");
            equ(size, {{' ', term::symbol, p.last, 0}, {'-', term::symbol, p.first, 0}},
                "EQU of a difference of labels");
            spans.push_back(p);
            bool before = chance(50);
            if (before)
                out.insert(out.end(), records.begin(), records.end());
            r.values = {symbol_of(size)};
            r.tag = before ? "DS of an EQU of earlier labels" : "DS of an EQU of later labels";
            if (!before)
                pending.push_back(records);
        }
        if (chance(25)) {
            r.values.push_back(byte_value());
            r.tag += ", with a fill";
        }
        out.push_back(r);
    }

    /* JR, JR cc or DJNZ to a label at a distance, at the ends of the reach and just past them. */
    void emit_jump() {
        static const char *const jumps[] = {"JR e", "DJNZ e", "JR NZ,e", "JR C,e"};
        const z80::shape &s = z80::shape_named(jumps[below(4)]);
        static const struct {
            int reach;
            const char *tag;
        } reaches[] = {{127, "+127"}, {128, "+128, past"}, {-128, "-128"}, {-129, "-129, past"}};
        const auto &edge = reaches[odd ? below(4) : 2 * below(2)];
        int reach = chance(70) ? edge.reach : static_cast<int>(below(254)) - 126;
        /* Back from a jump, its own two bytes are the least reach. */
        if (reach == -1)
            reach = -2;
        std::string tag = s.name.substr(0, s.name.find(' ')) + " within reach";
        for (const auto &r : reaches)
            if (r.reach == reach)
                tag = s.name.substr(0, s.name.find(' ')) + " " + r.tag;
        unsigned target = name("LB");
        record label = make(record::label_only, {}, "label");
        label.label = static_cast<int>(target);
        record jump = make(record::instruction, {symbol_of(target)}, tag);
        jump.shape = &s;
        if (reach >= 0 && chance(25)) {
            /* The jump names an EQU of the label, written before or after it. */
            unsigned alias = name("EQ");
            equ(alias, symbol_of(target), "EQU of a label");
            jump.values = {symbol_of(alias)};
            jump.tag += " to an EQU";
        }
        std::vector<record> between =
            filler(static_cast<unsigned>(reach >= 0 ? reach : -reach - 2));
        std::vector<record> records =
            reach >= 0 ? std::vector<record>{jump} : std::vector<record>{label};
        records.insert(records.end(), between.begin(), between.end());
        records.push_back(reach >= 0 ? label : jump);
        out.insert(out.end(), records.begin(), records.end());
        labels.push_back(target);
    }

    std::string some_text() {
        std::string t;
        for (unsigned n = 1 + below(8); t.size() < n;) {
            char c = static_cast<char>(0x20 + below(0x5F));
            if (c != '"')
                t += c;
        }
        return t;
    }

    void emit_data() {
        record r = make(record::data);
        unsigned way = below(3);
        r.words = way == 1;
        r.mnemonic = way == 0   ? (chance(50) ? mn::DB : mn::DEFB)
                     : way == 1 ? (chance(50) ? mn::DW : mn::DEFW)
                                : (chance(50) ? mn::DM : mn::DEFM);
        r.tag = way == 0 ? "DB" : way == 1 ? "DW" : "DM";
        for (unsigned n = way == 2 ? 1 : 1 + below(4); r.values.size() < n;) {
            bool string = way == 2 || (way == 0 && chance(30));
            r.strings.push_back(string ? some_text() : "");
            r.values.push_back(string ? expr{} : way == 1 ? word_value() : byte_value());
        }
        if (way == 1 && chance(20)) {
            r.values.push_back({{' ', term::here, 0, 0}});
            r.strings.push_back("");
            r.tag = "DW of $ in an item";
        }
        out.push_back(r);
    }

    void emit_org() {
        expr here{{' ', term::here, 0, 0}};
        if (!odd || !chance(20)) {
            unsigned gap = chance(30) ? 0 : 1 + below(32);
            out.push_back(make(record::org, {gap ? plus(here, '+', gap) : here},
                               gap ? "ORG forward" : "ORG to $"));
        } else if (chance(50)) {
            out.push_back(make(record::org, {plus(here, '-', 1 + below(16))}, "ORG backwards"));
        } else {
            unsigned later = name("LB");
            pending_labels.push_back(later);
            out.push_back(make(record::org, {symbol_of(later)}, "ORG of a later label"));
        }
    }

    static expr plus(expr e, char op, long long v) {
        e.push_back({op, term::number, v, 0});
        return e;
    }

    /* A piece of the program, each kind as often as its weight. */
    void emit_piece() {
        static const struct {
            unsigned weight;
            void (generator::*emit)();
        } pieces[] = {
            {30, &generator::emit_instruction},
            {12, &generator::emit_label},
            {8, &generator::emit_equ_of_address},
            {4, &generator::emit_chain},
            {4, &generator::emit_org},
            {6, &generator::emit_ds},
            {4, &generator::emit_span},
            {3, &generator::emit_jump},
            {27, &generator::emit_data},
            {1, &generator::emit_cycle},
            {1, &generator::emit_ds_of_itself},
        };
        if (odd && chance(2))
            return emit_label_again();
        if (chance(1))
            return emit_global();
        unsigned pick = below(100);
        for (const auto &p : pieces) {
            if (pick < p.weight) {
                (this->*p.emit)();
                return;
            }
            pick -= p.weight;
        }
    }

    void emit_instruction() {
        const auto &pool = instruction_shapes();
        const z80::shape &s = *pool[below(pool.size())];
        record r = instruction(s, false, "code");
        /* XOR A,5 is XOR 5: A before the one operand of SUB to CP takes a number after it. */
        static const std::set<std::string> takes_more = {"SUB A", "AND A", "XOR A", "OR A", "CP A"};
        if (odd && chance(3) && !takes_more.count(s.name)) {
            r.after = s.name.find(' ') == std::string::npos ? dec(5) : join({COMMA, dec(5)});
            r.tag = "a number after the operands";
        }
        out.push_back(r);
    }

    void emit_global() {
        record r = make(record::global, {}, "GLOBAL");
        r.values = {symbol_of(chance(50) ? label_to_use() : number_symbol(below(65536)))};
        out.push_back(r);
    }

    void flush_one() {
        std::size_t at = below(pending.size());
        out.insert(out.end(), pending[at].begin(), pending[at].end());
        pending.erase(pending.begin() + static_cast<long>(at));
    }

    /* The EQUs and spans kept for later, and a definition of every label used. */
    void flush_all() {
        while (!pending.empty())
            flush_one();
        for (unsigned s : pending_labels) {
            record r = make(record::label_only, {}, "label");
            r.label = static_cast<int>(s);
            out.push_back(r);
        }
        pending_labels.clear();
    }
};

struct program {
    std::vector<record> records; /* in the order of assembly, INCLUDEs left out */
    std::vector<std::string> names;
};

program generate(unsigned seed) {
    generator g{std::mt19937(seed), {}, {}, {}, {}, {}, {}, {}};
    unsigned count = 20 + g.below(281);
    g.out.push_back(make(record::org, {num(ORIGIN, 1)}, "ORG"));
    g.odd = g.chance(15);
    while (g.out.size() + 2 < count) {
        if (!g.pending.empty() && g.chance(15))
            g.flush_one();
        else
            g.emit_piece();
    }
    g.flush_all();
    /* A last byte, so that the code ends with one that every assembler writes. */
    record last = make(record::data, {num(255)}, "DB");
    last.mnemonic = mn::DB;
    last.strings = {""};
    g.out.push_back(last);
    g.out.push_back(make(record::end));
    /* The files: MAIN, LIB1 from a point of it, LIB2 from a point of LIB1 or of MAIN after LIB1. */
    unsigned files = 1 + g.below(3);
    std::size_t n = g.out.size() - 2;
    if (files > 1 && n >= 8) {
        std::size_t a = 1 + g.below(n / 2), b = a + 1 + g.below(n - a);
        for (std::size_t i = a; i < b; ++i)
            g.out[i].file = 1;
        if (files > 2) {
            bool nested = g.chance(50) || b + 1 >= n;
            std::size_t from = nested ? a : b, to = nested ? b : n;
            std::size_t c = from + g.below(to - from), d = c + 1 + g.below(to - c);
            for (std::size_t i = c; i < d; ++i)
                g.out[i].file = 2;
        }
    }
    /* END before the last record: nothing after it is assembled, in any file. */
    if (g.odd && g.chance(10) && n >= 8) {
        std::size_t at = n / 2 + g.below(n - n / 2);
        if (g.out[at].file == 0) {
            record e = make(record::end, {}, "END before the last record");
            g.out.insert(g.out.begin() + static_cast<long>(at), e);
        }
    }
    for (std::size_t i = 0; i < g.out.size(); ++i)
        g.out[i].index = i;
    return {g.out, g.names};
}

} // namespace

int main(int argc, char **argv) {
    bool keeping = argc == 6 && std::string(argv[4]) == "--keep";
    if (argc != 4 && !keeping) {
        std::fputs("usage: make_programs SEED COUNT DIR [--keep LIST]\n", stderr);
        return 2;
    }
    unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    unsigned count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::string dir = argv[3];
    std::FILE *list = std::fopen((dir + "/programs.tsv").c_str(), "w");
    if (list == nullptr)
        return 1;
    for (unsigned n = 0; n < count; ++n) {
        program p = generate(seed + n);
        if (keeping)
            p.records =
                keep_only(p.records, parse_list(argv[5]), static_cast<unsigned>(p.names.size()));
        meaning m = assemble(p.records, static_cast<unsigned>(p.names.size()));
        std::string where = dir + "/" + std::to_string(n);
        std::set<unsigned> files;
        for (const record &r : p.records)
            files.insert(r.file);
        bool certain = std::none_of(m.named.begin(), m.named.end(), [](bool b) { return b; });
        std::error_code failed;
        std::filesystem::create_directories(where, failed);
        if (failed || !write_program(p.records, p.names, m, where))
            return 1;
        std::fprintf(list, "%u\t%u\t%s\t%zu\t%zu\t%s\n", n, seed + n,
                     certain ? z80::hex_of(m.code).c_str() : "named", files.size(),
                     p.records.size(),
                     features_of(p.records, static_cast<unsigned>(files.size())).c_str());
    }
    return std::fclose(list) == 0 ? 0 : 1;
}
