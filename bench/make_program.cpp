/*
 * Writes a tokenised program of the given number of lines, the same for the
 * same seed: labels, comments, DB and DW tables, instructions with every kind
 * of operand, numbers in the three bases, and a symbol table of thousands.
 */

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

/* One symbol for every eight lines, from 32 up to 6000. */
unsigned symbols;

std::uint64_t rng_state;

unsigned rnd(unsigned n) {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return static_cast<unsigned>(rng_state % n);
}

void put16(bytes &b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void number(bytes &b) {
    unsigned base = 0xE0 + rnd(3);
    b.push_back(static_cast<unsigned char>(base));
    put16(b, rnd(4) == 0 ? rnd(65536) : rnd(256));
}

void symbol(bytes &b) {
    b.push_back(0xC0);
    put16(b, rnd(symbols));
}

void reg(bytes &b) {
    b.push_back(static_cast<unsigned char>(0x80 + rnd(7)));
}
void pair(bytes &b) {
    b.push_back(static_cast<unsigned char>(0x89 + rnd(7)));
}
void comma(bytes &b) {
    b.push_back(0x02);
}

void text(bytes &b, unsigned n) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ,.!?0123456789";
    for (unsigned i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(letters[rnd(sizeof letters - 1)]));
}

void expression(bytes &b) {
    symbol(b);
    b.push_back(static_cast<unsigned char>(0x08 + 2 * rnd(4)));
    number(b);
}

void indexed(bytes &b) {
    b.push_back(0x06);
    b.push_back(static_cast<unsigned char>(0x8D + rnd(2)));
    b.push_back(0x08);
    b.push_back(0xE0);
    put16(b, rnd(128));
    b.push_back(0x04);
}

void put(bytes &b, unsigned byte) {
    b.push_back(static_cast<unsigned char>(byte));
}

void number_or_symbol(bytes &b) {
    if (rnd(2))
        number(b);
    else
        symbol(b);
}

/* A list of n items separated by commas. */
void list(bytes &b, unsigned n, void (*item)(bytes &)) {
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0)
            comma(b);
        item(b);
    }
}

/* One statement of a randomly chosen kind, mnemonic first. */
void statement(bytes &b) {
    switch (rnd(12)) {
    case 0: /* LD r,r */
        put(b, 0x80);
        reg(b);
        comma(b);
        reg(b);
        break;
    case 1: /* LD rr,nn or LD rr,symbol */
        put(b, 0x80);
        pair(b);
        comma(b);
        number_or_symbol(b);
        break;
    case 2: /* LD A,(IX+d) */
        put(b, 0x80);
        put(b, 0x80);
        comma(b);
        indexed(b);
        break;
    case 3: /* JP cc,symbol */
        put(b, 0x85);
        put(b, 0x90 + rnd(8));
        comma(b);
        symbol(b);
        break;
    case 4: /* ADD, ADC, SUB, SBC, AND, XOR with a number */
        put(b, 0x8F + rnd(6));
        number(b);
        break;
    case 5: /* instructions without operands */
        put(b, 0xA2 + rnd(32));
        break;
    case 6: /* INC, DEC, PUSH, POP of a pair */
        put(b, 0x86 + rnd(4));
        pair(b);
        break;
    case 7: /* DB "text",n,n */
        put(b, 0xC7);
        put(b, 0x22);
        text(b, 4 + rnd(20));
        put(b, 0x22);
        comma(b);
        list(b, 2, number);
        break;
    case 8: /* DW list */
        put(b, 0xC8);
        list(b, 2 + rnd(5), number_or_symbol);
        break;
    case 9: /* LD A,(symbol+n) */
        put(b, 0x80);
        put(b, 0x80);
        comma(b);
        put(b, 0x06);
        expression(b);
        put(b, 0x04);
        break;
    case 10: /* EQU with a word operator */
        put(b, 0xC5);
        symbol(b);
        put(b, 0x99 + rnd(4));
        number(b);
        break;
    default: /* CALL symbol, or DB with bytes */
        if (rnd(2)) {
            put(b, 0x83);
            symbol(b);
        } else {
            put(b, 0xC7);
            list(b, 1 + rnd(8), number);
        }
        break;
    }
}

bytes record() {
    bytes r;
    bool labelled = rnd(7) == 0;
    if (labelled)
        put16(r, rnd(symbols));
    unsigned kind = rnd(20);
    if (kind == 0) {
        put(r, 0x01);
        text(r, 10 + rnd(50));
    } else if (kind != 1) {
        statement(r);
        if (rnd(5) == 0) {
            put(r, 0x01);
            text(r, 5 + rnd(30));
        }
    }
    if (r.size() > 126)
        r.resize(126);
    r.insert(r.begin(), static_cast<unsigned char>((labelled ? 0x80 : 0) | r.size()));
    return r;
}

void symbol_entry(bytes &b) {
    unsigned length = 2 + rnd(5);
    for (unsigned i = 0; i < 8; ++i)
        b.push_back(i < length ? static_cast<unsigned char>('A' + rnd(26)) : 0);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: make_program <lines> <seed> <file>\n", stderr);
        return 1;
    }
    unsigned long lines = std::strtoul(argv[1], nullptr, 10);
    symbols = static_cast<unsigned>(lines / 8 < 32 ? 32 : lines / 8 > 6000 ? 6000 : lines / 8);
    rng_state = std::strtoull(argv[2], nullptr, 10) * 2654435761u + 88172645463325252u;
    std::FILE *out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    bytes b{0xFD};
    for (unsigned long i = 0; i < lines; ++i) {
        bytes r = record();
        b.insert(b.end(), r.begin(), r.end());
    }
    b.push_back(0xFF);
    for (unsigned i = 0; i < symbols; ++i)
        symbol_entry(b);
    if (std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
