/*
 * Writes a sample of every row of the Z80's instruction table, with every
 * register, pair, condition, bit, mode and restart that its fields take, as
 * one block of code and a table of what each sample is: its address, its
 * bytes and the text that z80-unknown-coff-objdump shows for it.
 * Usage: make_z80_samples CODE TABLE
 */

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "format/tokens.h"
#include "z80/encode.h"

namespace {

using K = operand_kind;
using P = operand_place;

struct sample {
    operand o;
    std::string text; /* as objdump shows the operand */
};

std::string hex(const char *form, long v) {
    char b[16];
    std::snprintf(b, sizeof b, form, static_cast<unsigned>(v & 0xFFFF));
    return b;
}

/* The samples of a field: each kind that it takes, with its text. */
std::vector<sample> kinds(std::initializer_list<K> all, std::initializer_list<const char *> texts) {
    std::vector<sample> out;
    const char *const *t = texts.begin();
    for (K k : all)
        out.push_back(sample{operand{k, 0}, *t++});
    return out;
}

std::vector<sample> values(std::initializer_list<long> all, const char *form) {
    std::vector<sample> out;
    for (long v : all)
        out.push_back(sample{operand{K::value, v}, hex(form, v)});
    return out;
}

const std::vector<sample> R8 =
    kinds({K::reg_b, K::reg_c, K::reg_d, K::reg_e, K::reg_h, K::reg_l, K::reg_a},
          {"b", "c", "d", "e", "h", "l", "a"});
const std::vector<sample> CONDITIONS = kinds(
    {K::cond_nz, K::cond_z, K::cond_nc, K::cond_c, K::cond_po, K::cond_pe, K::cond_p, K::cond_m},
    {"nz", "z", "nc", "c", "po", "pe", "p", "m"});

std::vector<sample> pairs(K third, const char *third_text, K fourth, const char *fourth_text) {
    return kinds({K::pair_bc, K::pair_de, third, fourth}, {"bc", "de", third_text, fourth_text});
}

std::vector<sample> index(K kind, const char *reg) {
    return {sample{operand{kind, 5}, std::string("(") + reg + "+5)"},
            sample{operand{kind, -3}, std::string("(") + reg + "-3)"}};
}

/* The fixed operands' kinds and texts, in the order of operand_place from `a`. */
const K FIXED[] = {K::reg_a,   K::reg_i,   K::reg_r,   K::pair_de, K::pair_hl, K::pair_sp,
                   K::pair_ix, K::pair_iy, K::pair_af, K::at_hl,   K::at_bc,   K::at_de,
                   K::at_sp,   K::at_c,    K::at_ix,   K::at_iy};
const char *const FIXED_TEXT[] = {"a",  "i",    "r",    "de",   "hl",   "sp",  "ix",   "iy",
                                  "af", "(hl)", "(bc)", "(de)", "(sp)", "(c)", "(ix)", "(iy)"};

/* Every sample of the place; a relative jump's target is known from the address alone. */
std::vector<sample> samples_of(P place, long next) {
    if (place >= P::a && place <= P::at_iy) {
        std::size_t k = static_cast<std::size_t>(place) - 1;
        return {sample{operand{FIXED[k], 0}, FIXED_TEXT[k]}};
    }
    switch (place) {
    case P::r8:
        return R8;
    case P::pair_sp:
        return pairs(K::pair_hl, "hl", K::pair_sp, "sp");
    case P::pair_af:
        return pairs(K::pair_hl, "hl", K::pair_af, "af");
    case P::pair_ix:
        return pairs(K::pair_ix, "ix", K::pair_sp, "sp");
    case P::pair_iy:
        return pairs(K::pair_iy, "iy", K::pair_sp, "sp");
    case P::cond:
        return CONDITIONS;
    case P::cond_jr:
        return std::vector<sample>(CONDITIONS.begin(), CONDITIONS.begin() + 4);
    case P::bit:
        return values({0, 1, 2, 3, 4, 5, 6, 7}, "%u");
    case P::index_ix:
        return index(K::at_ix_d, "ix");
    case P::index_iy:
        return index(K::at_iy_d, "iy");
    case P::byte:
        return values({0x42}, "0x%02x");
    case P::word:
        return values({0x1234}, "0x%04x");
    case P::relative:
        return values({next + 5}, "0x%04x");
    case P::at_word:
        return {sample{operand{K::at_value, 0x1234}, "(0x1234)"}};
    case P::port:
        return {sample{operand{K::at_value, 0x12}, "(0x12)"}};
    case P::mode:
        return values({0, 1, 2}, "%u");
    case P::restart:
        return values({0, 8, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38}, "0x%02x");
    case P::zero:
        return values({0}, "%u");
    default:
        return {sample{operand{K::none, 0}, ""}};
    }
}

std::string mnemonic_of(const instruction_row &row) {
    if (row.mnemonic == MN_SHIFT)
        return "sli";
    std::string text = mnemonic_text(row.mnemonic);
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/* objdump's text: IN (C) is IN F,(C), and the second AF of EX AF,AF' is AF'. */
std::string text_of(const instruction_row &row, const sample &a, const sample &b) {
    std::string first = a.text, second = b.text;
    if (row.mnemonic == 0x8B && row.first.place == P::at_c && row.second.place == P::none) {
        second = first;
        first = "f";
    }
    if (row.first.place == P::af && row.second.place == P::af)
        second = "af'";
    std::string text = mnemonic_of(row);
    if (!first.empty())
        text += " " + first;
    if (!second.empty())
        text += "," + second;
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_z80_samples CODE TABLE\n");
        return 1;
    }
    std::FILE *code = std::fopen(argv[1], "wb");
    std::FILE *table = std::fopen(argv[2], "w");
    if (code == nullptr || table == nullptr) {
        std::perror("make_z80_samples");
        return 1;
    }
    long address = 0;
    int status = 0;
    for (std::size_t k = 0; k < INSTRUCTION_COUNT; ++k) {
        const instruction_row &row = instruction_table[k];
        const long next = address + static_cast<long>(row_size(row));
        for (const sample &a : samples_of(row.first.place, next))
            for (const sample &b : samples_of(row.second.place, next)) {
                const long at = address;
                const long after = at + static_cast<long>(row_size(row));
                /* A relative jump's sample counts from its own address. */
                sample ja = a, jb = b;
                if (row.first.place == P::relative)
                    ja = samples_of(P::relative, after)[0];
                if (row.second.place == P::relative)
                    jb = samples_of(P::relative, after)[0];
                /* LD HL,(nn) is an earlier row's, 2A, not this one's ED 6B. */
                if (find_row(row.mnemonic, ja.o.kind, jb.o.kind) != &row)
                    continue;
                encoding e = encode_instruction(row.mnemonic, ja.o, jb.o, at);
                if (e.error != encode_error::none || e.size != row_size(row)) {
                    std::fprintf(stderr, "make_z80_samples: row %zu does not encode its sample\n",
                                 k);
                    status = 1;
                    continue;
                }
                std::fwrite(e.bytes, 1, e.size, code);
                std::fprintf(table, "%lx\t", static_cast<unsigned long>(at));
                for (std::size_t i = 0; i < e.size; ++i)
                    std::fprintf(table, "%02x%s", e.bytes[i], i + 1 < e.size ? " " : "");
                std::fprintf(table, "\t%s\n", text_of(row, ja, jb).c_str());
                address = after;
            }
    }
    if (std::fclose(code) != 0 || std::fclose(table) != 0) {
        std::perror("make_z80_samples");
        return 1;
    }
    return status;
}
