#include "convert/convert.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "format/number.h"
#include "format/statement.h"
#include "format/stream.h"
#include "format/tokens.h"
#include "convert/expression.h"

namespace {

/*
 * The keywords' texts with their lengths, measured once: a mnemonic is on
 * most lines and a register in most operands, and measuring each text as it
 * was written took about 4% of the run.
 */
struct keyword_texts {
    std::string_view mnemonic[256];
    std::string_view operand[256];
};

keyword_texts measured_keywords() {
    keyword_texts k;
    for (unsigned code = 0; code < 256; ++code) {
        k.mnemonic[code] = mnemonic_text(code);
        k.operand[code] = operand_text(code);
    }
    return k;
}

const keyword_texts KEYWORDS = measured_keywords();

std::string_view mnemonic_view(unsigned code) {
    return code < 256 ? KEYWORDS.mnemonic[code] : std::string_view(UNDEFINED_KEYWORD);
}

std::string_view operand_view(unsigned code) {
    return code < 256 ? KEYWORDS.operand[code] : std::string_view(UNDEFINED_KEYWORD);
}

/*
 * What is said of one line, its messages one after another in one buffer
 * kept from line to line: a quarter of a file's lines may be named, and a
 * string of its own for each message took about 3% of the run.
 */
struct said_of_line {
    struct message {
        bool error;
        std::size_t from;
        std::size_t to;
    };
    line_text text;
    std::vector<message> messages;
};

std::string_view text_of(const said_of_line &said, const said_of_line::message &m) {
    return std::string_view(said.text.bytes.data() + m.from, m.to - m.from);
}

std::vector<finding> findings_of(const said_of_line &said) {
    std::vector<finding> findings;
    for (const said_of_line::message &m : said.messages)
        findings.push_back(finding{m.error, std::string(text_of(said, m))});
    return findings;
}

/* The record being converted. */
struct line {
    const source_image &image;
    const target &t;
    said_of_line &said;
    unsigned mnemonic;
    const symbol_values &values;
    const file_symbols &symbols;
    /* The offset of the record's length byte. */
    std::size_t at;
};

/* Keeps the message written from `from` on, unless the line has said it already. */
void keep_message(said_of_line &said, bool error, std::size_t from) {
    const said_of_line::message written{error, from, said.text.size};
    for (const said_of_line::message &m : said.messages)
        if (text_of(said, m) == text_of(said, written)) {
            said.text.size = from;
            return;
        }
    said.messages.push_back(written);
}

void append_part(line_text &text, std::string_view part) {
    text += part;
}

void append_part(line_text &text, long long number) {
    char digits[24];
    text += std::string_view(
        digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr -
                                         digits));
}

/*
 * Says what is found of the line, in a message made of the parts, texts and
 * numbers, once a line.  The message is made where the line's messages are
 * kept.
 */
template <class... Parts> void say(line &l, bool error, const Parts &...parts) {
    const std::size_t from = l.said.text.size;
    (append_part(l.said.text, parts), ...);
    keep_message(l.said, error, from);
}

std::string hex_byte(unsigned c) {
    return std::string("0x") + HEX_DIGITS[c >> 4 & 0xF] + HEX_DIGITS[c & 0xF];
}

/*
 * Whether a terminal acts on one of the eight bytes at `bytes`: one below
 * 0x20 but the tab, or one from 0x7F on.  Each byte is tested in its own
 * eight bits, its low seven bits apart from its high bit, so that no sum
 * carries into the next byte.
 */
bool holds_acting_byte(const char *bytes) {
    constexpr std::uint64_t ONES = 0x0101010101010101, HIGHS = ONES * 0x80, LOWS = ONES * 0x7F;
    std::uint64_t w = 0;
    std::memcpy(&w, bytes, 8);
    const std::uint64_t low = w & LOWS;
    const std::uint64_t from_space = (low + ONES * 0x60) & HIGHS;
    const std::uint64_t delete_char = (low + ONES) & HIGHS;
    const std::uint64_t tab = ~((low ^ ONES * '\t') + LOWS) & HIGHS;
    return ((w & HIGHS) | delete_char | (~from_space & ~tab & HIGHS)) != 0;
}

/* How many bytes from `from` on no terminal acts on, eight at a time where it can. */
std::size_t plain_run(const char *bytes, std::size_t from, std::size_t count) {
    std::size_t plain = from;
    while (plain + 8 <= count && !holds_acting_byte(bytes + plain))
        plain += 8;
    while (plain < count && !acts_on_terminal(static_cast<unsigned char>(bytes[plain])))
        ++plain;
    return plain;
}

/* Appends bytes from the file, with those that a terminal or an assembler would act on as \xNN. */
void append_shown(const char *bytes, std::size_t count, line_text &out) {
    for (std::size_t i = 0; i < count;) {
        const std::size_t plain = plain_run(bytes, i, count);
        append(out, bytes + i, plain - i);
        if (plain < count)
            visible_char(static_cast<unsigned char>(bytes[plain]),
                         [&out](unsigned b) { out += static_cast<char>(b); });
        i = plain + 1;
    }
}

std::string shown(const std::string &bytes) {
    line_text text;
    append_shown(bytes.data(), bytes.size(), text);
    return std::string(text_of(text));
}

std::string stored_name(const source_image &image, unsigned index) {
    std::string name;
    for (std::size_t k = 0; k < SYMBOL_NAME_SIZE && symbol_char(image, index, k) != 0; ++k)
        name += static_cast<char>(symbol_char(image, index, k));
    return name;
}

bool can_name(const target &t, const std::string &name) {
    if (name.empty() || std::strchr(t.name_first, name[0]) == nullptr)
        return false;
    for (char c : name.substr(1))
        if (std::strchr(t.name_rest, c) == nullptr)
            return false;
    return true;
}

/*
 * A renamed symbol is longer than the six characters that a stored name can
 * have, so it meets no other name, and it depends on the name alone, so that
 * files that INCLUDE each other still agree.  A reserved word is padded with
 * zeros; a name that the target cannot spell is written in hex after QM.
 */
std::string renamed(const std::string &name) {
    std::string text = "QM";
    for (unsigned char c : name)
        text += hex_byte(c).substr(2);
    return text.size() < 7 ? text + std::string(7 - text.size(), 'Q') : text;
}

/* The name as the target gets it: renamed where it cannot be spelled or is reserved. */
std::string written_name(const target &t, const std::string &name) {
    if (!can_name(t, name))
        return renamed(name);
    if (is_reserved(t, name.c_str()))
        return name + std::string(7 - name.size(), '0');
    return name;
}

std::size_t entry_of(const source_image &image, unsigned index) {
    return image.symbol_table + std::size_t{index} * SYMBOL_ENTRY_SIZE;
}

/* A name without an end of its own: the file ends before its sixth character or a 0. */
bool is_cut_short(const source_image &image, unsigned index, const std::string &name) {
    return name.size() < SYMBOL_NAME_SIZE && entry_of(image, index) + name.size() >= image.length;
}

/* What a symbol without a name is written as. */
std::string unnamed_text(unsigned index) {
    char number[16];
    std::snprintf(number, sizeof number, "QS%05u", index);
    return number;
}

std::string unnamed_symbol(line &l, unsigned index) {
    const std::string number = unnamed_text(index);
    const bool has_entry = entry_of(l.image, index) < l.image.length;
    say(l, false, "symbol ", static_cast<long long>(index),
        (has_entry ? " has no name in the file" : " has no entry in the file's symbol table"),
        ": written as ", number);
    return number;
}

std::string worked_out_symbol_text(line &l, unsigned index) {
    std::string name = stored_name(l.image, index);
    if (name.empty())
        return unnamed_symbol(l, index);
    if (is_cut_short(l.image, index, name))
        say(l, false, "the name of symbol ", static_cast<long long>(index),
            " is cut short by the end of the file: ", shown(name), " is as far as it goes");
    std::string written = written_name(l.t, name);
    if (!can_name(l.t, name))
        say(l, false, "the name \"", shown(name), "\" cannot be written for ", l.t.name,
            ": written as ", written);
    else if (written != name)
        say(l, false, name, " is a reserved word in ", l.t.name, ": written as ", written);
    return written;
}

/* The longest name written is a renamed one: "QM" and each byte of the stored name in hex. */
static_assert(2 + 2 * SYMBOL_NAME_SIZE <= sizeof file_symbols::written_symbol{}.text,
              "every written name fits the table");

void work_out_symbol(line &l, unsigned index, file_symbols::written_symbol &w) {
    said_of_line said;
    line alone{l.image, l.t, said, l.mnemonic, l.values, l.symbols, l.at};
    const std::string text = worked_out_symbol_text(alone, index);
    w.length = static_cast<unsigned char>(std::min(text.size(), sizeof w.text));
    std::memcpy(w.text, text.data(), w.length);
    w.said = !said.messages.empty();
    if (w.said)
        l.symbols.said.emplace(index, findings_of(said));
}

/* The symbol's name as written, which holds until the next call. */
std::string_view symbol_text(line &l, unsigned index) {
    std::vector<file_symbols::written_symbol> &written = l.symbols.written;
    if (index >= written.size())
        written.resize(std::max<std::size_t>(index + 1, 2 * written.size()));
    file_symbols::written_symbol &w = written[index];
    if (w.length == 0)
        work_out_symbol(l, index, w);
    if (w.said)
        for (const finding &f : l.symbols.said.at(index))
            say(l, f.error, f.text);
    return std::string_view(w.text, w.length);
}

bool is_operand(const token &k, unsigned code) {
    return k.kind == token_kind::operand && k.code == code;
}

bool is_plain(unsigned c) {
    return c >= 0x20 && c <= 0x7E && c != '\\';
}

std::string quoted(std::string_view chars) {
    std::string text = "\"";
    text += chars;
    text += '"';
    return text;
}

/* The string's characters in the image, without the closing quote; says so if it has none. */
std::string_view string_chars(line &l, const token &s) {
    std::size_t count = 0;
    const unsigned char *bytes = span_at(l.image, s.text, s.text_end, &count);
    std::string_view chars(reinterpret_cast<const char *>(bytes), count);
    if (!chars.empty() && static_cast<unsigned char>(chars.back()) == TOK_STRING)
        chars.remove_suffix(1);
    else
        say(l, false, "the string ", shown(quoted(chars).substr(0, chars.size() + 1)),
            " has no closing quote in the file: closed at the line's end");
    return chars;
}

/*
 * In DB, DEFB, DM and DEFM a string is written in quotes where its bytes are
 * plain characters and as numbers elsewhere: the assemblers read a backslash
 * as an escape or not, end the line at a line feed, and change or refuse CR
 * and NUL, but all take "A",92,"nB" as 41 5C 6E 42.
 */
void append_data_string(std::string_view chars, line_text &out) {
    bool first = true;
    auto separate = [&first, &out]() {
        if (!first)
            out += ',';
        first = false;
    };
    /* The run of plain characters from `run` on, in quotes. */
    std::size_t run = 0;
    auto quote_run = [&](std::size_t end) {
        separate();
        out += '"';
        out += chars.substr(run, end - run);
        out += '"';
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        if (is_plain(c))
            continue;
        if (i > run)
            quote_run(i);
        separate();
        append_part(out, c);
        run = i + 1;
    }
    if (chars.size() > run || first)
        quote_run(chars.size());
}

/* A string in an instruction or an expression: one character is its code, as GNU as needs. */
std::string value_string(line &l, std::string_view chars) {
    if (chars.size() == 1)
        return std::to_string(static_cast<unsigned char>(chars[0]));
    /* pasmo and z80asm refuse "AB" as a value, and the file does not say its bytes' order. */
    say(l, true, "the string ", shown(quoted(chars)),
        " stands for a value, which only a string of one character can do");
    for (unsigned char c : chars)
        if (!is_plain(c))
            say(l, true, "the string ", shown(quoted(chars)), " holds ", hex_byte(c),
                ", which no string outside DB, DEFB, DM and DEFM can hold in ", l.t.name);
    return quoted(chars);
}

bool defined_later(const line &l, unsigned index) {
    const std::vector<symbol_label> &labels = l.symbols.labels;
    return index < labels.size() && labels[index].at != NOT_LABELLED && labels[index].at > l.at;
}

/* Whether node n uses a symbol that is defined later in the file, by a value not known here. */
bool uses_unknown_later_symbol(const line &l, const expr_tree &tree, int n, token_span items) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    if (x.kind == node_kind::leaf) {
        const token &k = items[x.item];
        return k.kind == token_kind::symbol && defined_later(l, k.value) &&
               value_of_symbol(l.values, k.value) == nullptr;
    }
    if (x.kind == node_kind::binary && uses_unknown_later_symbol(l, tree, x.right, items))
        return true;
    return uses_unknown_later_symbol(l, tree, x.left, items);
}

/*
 * A symbol whose EQU comes later in the file, and whose value is known, is
 * written as that value: z80asm reads such a symbol as 0 in IM and in
 * another EQU, and divides by it as by 0; pasmo refuses it in IM and RST;
 * GNU as refuses it negative in a byte, in a product, or added to $.
 */
bool write_later_symbol(const line &l, unsigned index, line_text &out) {
    const long long *known = value_of_symbol(l.values, index);
    if (known == nullptr || !defined_later(l, index))
        return false;
    /* The exact value, which every later step works on as it would on the symbol's. */
    long long v = *known;
    if (v < 0)
        out += "(0-";
    append_part(out, v < 0 ? -v : v);
    if (v < 0)
        out += ')';
    return true;
}

void write_leaf(line &l, const token &k, line_text &out) {
    if (k.kind == token_kind::number)
        return append_number(k.code, static_cast<std::uint16_t>(k.value), out);
    if (k.kind == token_kind::symbol) {
        if (!write_later_symbol(l, k.value, out))
            out += symbol_text(l, k.value);
        return;
    }
    if (k.kind == token_kind::string) {
        out += value_string(l, string_chars(l, k));
        return;
    }
    if (!has_operand_text(k.code))
        say(l, true, "the keyword value ", hex_byte(k.code), " has no text in qelmar2's tables");
    out += operand_view(k.code);
}

bool writes_mask(const target &t) {
    return t.spelling[static_cast<std::size_t>(binary_op::word_mod)] == nullptr;
}

/* For a target without MOD, every MOD must be by a power of two, which is written as a mask. */
void check_mod(line &l, const expr_tree &tree, token_span items) {
    if (!writes_mask(l.t))
        return;
    for (const expr_node &x : tree.nodes)
        if (x.kind == node_kind::binary && x.op == binary_op::word_mod &&
            !divides_by_mask(tree, x.right, items))
            say(l, true, l.t.name,
                " has no working MOD, and only MOD by a power of two can be written "
                "as a mask");
}

bool is_division(const expr_node &x) {
    return x.kind == node_kind::binary &&
           (x.op == binary_op::divide || x.op == binary_op::word_mod);
}

bool is_zero(const line &l, const expr_tree &tree, int n, token_span items) {
    value_range v{};
    return range_of(tree, n, items, l.values, &v) && v.lo == 0 && v.hi == 0;
}

/*
 * Names a division or MOD whose dividend or divisor may be negative or past
 * 16 bits, one by 0, and one by a symbol defined later for a target that
 * divides by it as by 0.
 */
void check_division(line &l, const expr_tree &tree, token_span items) {
    for (const expr_node &x : tree.nodes) {
        if (!is_division(x))
            continue;
        if (!(divides_alike(tree, x.left, items, l.values) &&
              divides_alike(tree, x.right, items, l.values)))
            say(l, false,
                "a division or MOD with a value that may be negative or past 16 bits: pasmo "
                "divides in 16 bits without a sign, z80asm and GNU as with one");
        if (is_zero(l, tree, x.right, items))
            say(l, false, "a division or MOD by 0, which the targets answer otherwise, or refuse");
        if (l.t.divides_by_later_symbols_as_zero &&
            uses_unknown_later_symbol(l, tree, x.right, items))
            say(l, true, l.t.name,
                " divides by a symbol that is defined later in the file as by 0");
    }
}

/*
 * Whether the line is an IM or an RST, whose operand is checked and written
 * as a number: the test is made before the calls, as most lines are neither.
 */
bool is_mode_or_restart(const line &l) {
    return l.mnemonic == MN_IM || l.mnemonic == MN_RST;
}

/*
 * IM takes 0, 1 or 2, and RST 0 to $38 by 8; pasmo and z80asm need the value
 * before the line.  For the operand of an IM or an RST.
 */
void check_mode_or_restart(line &l, const expr_tree &tree, token_span items) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.values, &v))
        return;
    if (v.lo != v.hi || uses_unknown_later_symbol(l, tree, tree.root, items)) {
        say(l, false,
            "the operand of IM or RST has a value that is not known here, and pasmo and z80asm "
            "need it known where the line stands");
        return;
    }
    unsigned value = static_cast<unsigned>(v.lo) & 0xFFFF;
    bool valid = l.mnemonic == MN_IM ? value <= 2 : value <= 0x38 && value % 8 == 0;
    if (!valid)
        say(l, true, static_cast<long long>(value), " is no ",
            (l.mnemonic == MN_IM ? "interrupt mode (0 to 2)" : "restart ($00 to $38, by 8)"));
}

void write_leaf_of_line(void *l, const token &k, line_text &out) {
    write_leaf(*static_cast<line *>(l), k, out);
}

leaf_writer leaves(line &l) {
    return leaf_writer{write_leaf_of_line, &l};
}

/* A word operator's spelling keeps its spaces; a message does not show them at an end. */
std::string without_outer_spaces(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/* Tokens that are no expression are written one by one, in the target's spelling. */
void append_as_they_stand(line &l, token_span items, line_text &out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        binary_op op;
        if (binary_op_of(items[i], &op)) {
            const char *spelling = l.t.spelling[static_cast<std::size_t>(op)];
            if (spelling == nullptr)
                say(l, true, l.t.name, " has no working MOD");
            out += spelling != nullptr ? spelling : " MOD ";
        } else if (items[i].kind == token_kind::operator_char) {
            out += operator_char(items[i].code);
        } else {
            write_leaf(l, items[i], out);
        }
    }
}

/* The additive nodes of an index, from (IX+a-b...)'s first operator to its last. */
using term_chain = std::vector<const expr_node *>;

/* The chain of node n into `chain`; it is left empty unless IX or IY leads. */
void index_chain(const expr_tree &tree, int n, token_span items, term_chain &chain) {
    const expr_node *x = &tree.nodes[static_cast<std::size_t>(n)];
    while (x->kind == node_kind::binary &&
           (x->op == binary_op::plus || x->op == binary_op::minus)) {
        chain.push_back(x);
        x = &tree.nodes[static_cast<std::size_t>(x->left)];
    }
    bool indexed = x->kind == node_kind::leaf &&
                   (is_operand(items[x->item], OP_IX) || is_operand(items[x->item], OP_IY));
    if (!indexed)
        chain.clear();
    std::reverse(chain.begin(), chain.end());
}

bool fits_displacement(int d) {
    return d >= -128 && d <= 127;
}

/*
 * The index operand (IX+d) or (IY+d), if the tree is one: its chain of terms
 * after IX or IY, worked out once an operand; empty for any other operand.
 */
void index_terms(const expr_tree &tree, token_span items, term_chain &chain) {
    chain.clear();
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::group)
        index_chain(tree, root.left, items, chain);
}

bool holds_here_anywhere(const expr_tree &tree, int n, token_span items) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    if (x.kind == node_kind::leaf)
        return is_operand(items[x.item], OP_HERE);
    if (x.kind == node_kind::binary && holds_here_anywhere(tree, x.right, items))
        return true;
    return holds_here_anywhere(tree, x.left, items);
}

/* What is known of the displacement's value: the terms added and taken away. */
bool displacement_range(const line &l, const expr_tree &tree, const term_chain &chain,
                        token_span items, value_range *d) {
    *d = value_range{0, 0};
    for (const expr_node *x : chain) {
        value_range t{};
        if (!range_of(tree, x->right, items, l.values, &t))
            return false;
        *d = x->op == binary_op::minus ? value_range{d->lo - t.hi, d->hi - t.lo}
                                       : value_range{d->lo + t.lo, d->hi + t.hi};
    }
    return true;
}

/*
 * A displacement outside -128 to 127 is named, never wrapped into the byte:
 * an error where its value is known, in 16 bits, and a warning where it is
 * not known here and may not fit.
 */
void check_displacement(line &l, const expr_tree &tree, token_span items, const term_chain &chain) {
    value_range d{};
    if (chain.empty() || !displacement_range(l, tree, chain, items, &d))
        return;
    if (d.lo == d.hi) {
        int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.lo & 0xFFFF));
        if (!fits_displacement(v))
            say(l, true, "the displacement ", static_cast<long long>(v),
                " is outside -128 to 127, which an index register's displacement can hold");
    } else if (!fits_displacement(static_cast<int>(std::max(d.lo, -129LL))) ||
               !fits_displacement(static_cast<int>(std::min(d.hi, 128LL)))) {
        say(l, false,
            "the displacement may be outside -128 to 127: the value of a label, $ or a symbol "
            "without EQU is not known here");
    }
}

/*
 * Counts the $ of node n, which must stand in a sum, once and added: GNU as
 * refuses 5-$, and reads x-$+$ from left to right, where x-$ is refused.
 */
bool here_in_sums(const expr_tree &tree, int n, token_span items, int sign, int *count) {
    const expr_node &x = tree.nodes[static_cast<std::size_t>(n)];
    switch (x.kind) {
    case node_kind::leaf:
        if (!is_operand(items[x.item], OP_HERE))
            return true;
        *count += sign;
        return sign > 0 && *count == 1;
    case node_kind::group:
    case node_kind::plus:
        return here_in_sums(tree, x.left, items, sign, count);
    case node_kind::negate:
        return !holds_here_anywhere(tree, x.left, items);
    case node_kind::binary:
        break;
    }
    if (x.op != binary_op::plus && x.op != binary_op::minus)
        return !holds_here_anywhere(tree, n, items);
    return here_in_sums(tree, x.left, items, sign, count) &&
           here_in_sums(tree, x.right, items, x.op == binary_op::minus ? -sign : sign, count);
}

/*
 * For a target that takes $ only added to a value, $ plus a known value past
 * -32768 to 32767 is written with that value in 16 bits, with a sign: GNU as
 * refuses $+65531 and $+$CF08, which mean $-5 and $-12536.
 */
std::string here_plus_value(const line &l, const expr_tree &tree, token_span items) {
    int count = 0;
    if (!l.t.here_only_added || !holds_here_anywhere(tree, tree.root, items) ||
        !here_in_sums(tree, tree.root, items, 1, &count) || count != 1)
        return "";
    const long long zero = 0;
    value_range k{};
    if (!range_of(tree, tree.root, items, l.values, &k, &zero) || k.lo != k.hi ||
        (k.lo >= -32768 && k.lo <= 32767))
        return "";
    int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(k.lo & 0xFFFF));
    return std::string("$") + (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v);
}

/* A target that takes $ only added to a value cannot express it otherwise: $*2, -$, 5-$. */
void check_here(line &l, const expr_tree &tree, token_span items) {
    int count = 0;
    if (!l.t.here_only_added || !holds_here_anywhere(tree, tree.root, items))
        return;
    if (!here_in_sums(tree, tree.root, items, 1, &count))
        say(l, true, l.t.name,
            " takes $ only once and added to a value, not taken away, negated, "
            "multiplied, divided or in a word operator");
}

/*
 * The byte operands: every item of DB and DEFB, and the value that LD writes
 * to an 8-bit register or to memory, or that ADD, ADC, SUB, SBC, AND, XOR, OR
 * and CP take, after A or alone.
 */
bool is_byte_register_or_memory(token_span operand) {
    if (operand.size() == 1)
        return operand[0].kind == token_kind::operand && operand[0].code >= OP_A &&
               operand[0].code <= OP_L;
    return operand.size() >= 3 && operand[0].kind == token_kind::operator_char &&
           operator_char(operand[0].code) == '(' &&
           (is_operand(operand[1], OP_HL) || is_operand(operand[1], OP_IX) ||
            is_operand(operand[1], OP_IY));
}

/* A statement's operands, each a run of its tokens. */
using operand_list = std::vector<token_span>;

bool is_byte_operand(const line &l, const operand_list &operands, std::size_t i) {
    if (l.mnemonic == MN_DB || l.mnemonic == MN_DEFB)
        return true;
    bool arithmetic = l.mnemonic >= MN_ADD && l.mnemonic <= MN_CP;
    if (operands.size() == 2 && i == 1 && (l.mnemonic == MN_LD || arithmetic))
        return is_byte_register_or_memory(operands[0]);
    return operands.size() == 1 && arithmetic;
}

/* A byte takes 0 to 255, and -128 to -1 as 16 bits read them. */
bool fits_byte(long long v) {
    unsigned v16 = static_cast<unsigned>(v) & 0xFFFF;
    return v16 <= 0xFF || v16 >= 0xFF80;
}

/* A value that fits no byte is named, never cut to its low byte. */
void check_byte(line &l, std::string_view written, const expr_tree &tree, token_span items) {
    value_range v{};
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::group || !range_of(tree, tree.root, items, l.values, &v))
        return;
    if (v.lo == v.hi) {
        if (!fits_byte(v.lo))
            say(l, true, "the value ", v.lo, " of ", written, " does not fit in a byte");
    } else if (v.lo < -128 || v.hi > 0xFF) {
        say(l, false, written,
            " may not fit in a byte: the value of a label, $ or a symbol without EQU "
            "is not known here");
    }
}

/*
 * A displacement whose value is known, in 16 bits, is written as that value:
 * pasmo refuses (IY+65532) and (IX+K) for K EQU -4, and reads (IX-0 OR 1)
 * otherwise than z80asm does; all take (IY-4).  One number that is the
 * displacement as it stands stays as it is written.
 */
std::string known_displacement(const line &l, const expr_tree &tree, token_span items,
                               const term_chain &chain) {
    value_range d{};
    if (chain.empty() || !displacement_range(l, tree, chain, items, &d) || d.lo != d.hi)
        return "";
    int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.lo & 0xFFFF));
    const expr_node &term = tree.nodes[static_cast<std::size_t>(chain[0]->right)];
    bool as_written = chain.size() == 1 && term.kind == node_kind::leaf &&
                      items[term.item].kind == token_kind::number &&
                      (chain[0]->op == binary_op::minus ? -1 : 1) *
                              static_cast<long long>(items[term.item].value) ==
                          v;
    if (as_written || !fits_displacement(v))
        return "";
    const token &index = items[tree.nodes[static_cast<std::size_t>(chain[0]->left)].item];
    return std::string("(") + operand_text(index.code) + (v < 0 ? "-" : "+") +
           std::to_string(v < 0 ? -v : v) + ")";
}

/*
 * (IX) and (IY) are written (IX+0) and (IY+0): z80asm leaves out the
 * displacement byte of a bare (IX), or stops, where all three assemble
 * (IX+0) alike.  JP (IX) is no index.
 */
std::string bare_index(const line &l, const expr_tree &tree, token_span items) {
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind != node_kind::group || l.mnemonic == MN_JP)
        return "";
    const expr_node &inner = tree.nodes[static_cast<std::size_t>(root.left)];
    if (inner.kind != node_kind::leaf ||
        !(is_operand(items[inner.item], OP_IX) || is_operand(items[inner.item], OP_IY)))
        return "";
    return std::string("(") + operand_text(items[inner.item].code) + "+0)";
}

/*
 * For a target that reads (IX-a+b) as IX-(a+b), an index of several terms
 * whose value is not known is written as one displacement: the terms in
 * parentheses, their signs turned where the first is a minus.
 */
bool write_index_as_one_displacement(line &l, const expr_tree &tree, token_span items,
                                     const term_chain &chain, line_text &out) {
    if (chain.size() < 2)
        return false;
    out += std::string("(") +
           operand_text(items[tree.nodes[static_cast<std::size_t>(chain[0]->left)].item].code);
    bool turned = chain[0]->op == binary_op::minus;
    out += turned ? "-(" : "+(";
    for (const expr_node *x : chain) {
        bool minus = (x->op == binary_op::minus) != turned;
        if (x != chain[0])
            out += minus ? "-" : "+";
        write_right_operand(tree, x->right, binary_op::minus, items, l.t, leaves(l), out);
    }
    out += "))";
    return true;
}

std::string describe(line &l, const expr_tree &tree, token_span items) {
    line_text text;
    describe_expression(tree, items, l.t, leaves(l), text);
    return std::string(text_of(text));
}

/* Names the operand where the target and a reading from left to right group it otherwise. */
void check_order(line &l, std::string_view written, const expr_tree &read, token_span items) {
    /*
     * With one binary operator at most, every order of binding reads the
     * tokens alike; two take five nodes at least, two operators and three
     * operands.
     */
    if (read.nodes.size() < 5)
        return;
    std::size_t operators = 0;
    for (const expr_node &x : read.nodes)
        operators += x.kind == node_kind::binary;
    if (operators < 2)
        return;
    /* Kept from line to line, so that its nodes are not allocated again for each. */
    thread_local expr_tree ltr;
    if (!parse_expression(items, nullptr, &ltr) || same_shape(read, ltr))
        return;
    std::uint16_t a = 0, b = 0;
    bool numbers = value_of(read, items, &a) && value_of(ltr, items, &b);
    if (numbers && a == b)
        return;
    std::string text = std::string(l.t.name) + " reads " + std::string(written) + " as " +
                       describe(l, read, items);
    /* Both readings as the user would write them, so that parentheses can say which is meant. */
    text += (numbers ? " = " + std::to_string(a) : "") + "; from left to right it is " +
            describe(l, ltr, items) + (numbers ? " = " + std::to_string(b) : "");
    say(l, false, text);
}

/* The leaf that an expression starts with, through its left operands and groups. */
const expr_node &first_leaf(const expr_tree &tree, int n) {
    const expr_node *x = &tree.nodes[static_cast<std::size_t>(n)];
    while (x->kind != node_kind::leaf)
        x = &tree.nodes[static_cast<std::size_t>(x->left)];
    return *x;
}

/*
 * (IX...) or (IY...) that is no index register plus or minus a displacement,
 * (IX-0 OR 1) or (IX*2), means no instruction that the targets agree on.
 */
void check_index_shape(line &l, const expr_tree &tree, token_span items, const term_chain &chain) {
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind != node_kind::group)
        return;
    const token &first = items[first_leaf(tree, root.left).item];
    bool indexed = is_operand(first, OP_IX) || is_operand(first, OP_IY);
    const expr_node &inner = tree.nodes[static_cast<std::size_t>(root.left)];
    if (indexed && inner.kind != node_kind::leaf && chain.empty())
        say(l, true, "the index (", operand_text(first.code),
            "...) is no index register plus or minus a displacement");
}

/* Whether the line is a JR or a DJNZ for a target whose relative jumps reach only a label or $. */
bool jumps_to_labels_only(const line &l) {
    return l.t.relative_jumps_to_labels_only && (l.mnemonic == MN_JR || l.mnemonic == MN_DJNZ);
}

/*
 * A target whose JR and DJNZ reach only a label or $ cannot jump to an
 * address of an EQU.  For the operand of such a jump.
 */
void check_relative_jump(line &l, const expr_tree &tree, token_span items) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.values, &v) || v.lo != v.hi)
        return;
    say(l, true, l.t.name,
        " makes a relative jump only to a label or to $ plus a value, not to an address "
        "that a number or an EQU gives");
}

/* What is said of one leaf alone before it is written: only its value can be named. */
void check_leaf(line &l, const expr_tree &tree, token_span items) {
    if (is_mode_or_restart(l))
        check_mode_or_restart(l, tree, items);
    if (jumps_to_labels_only(l))
        check_relative_jump(l, tree, items);
}

/* What is said of any other operand before it is written: each check names what it finds. */
void check_operand(line &l, const expr_tree &tree, token_span items, const term_chain &chain) {
    check_mod(l, tree, items);
    check_division(l, tree, items);
    check_displacement(l, tree, items, chain);
    check_here(l, tree, items);
    if (is_mode_or_restart(l))
        check_mode_or_restart(l, tree, items);
    check_index_shape(l, tree, items, chain);
    if (jumps_to_labels_only(l))
        check_relative_jump(l, tree, items);
}

/* The first certain rewrite that takes the operand, or the expression as the target reads it. */
void append_rewritten(line &l, const expr_tree &tree, token_span items, const term_chain &chain,
                      line_text &out) {
    std::string text = bare_index(l, tree, items);
    if (text.empty())
        text = known_displacement(l, tree, items, chain);
    if (text.empty())
        text = here_plus_value(l, tree, items);
    if (!text.empty())
        out += text;
    else if (!(l.t.index_minus_groups_the_rest &&
               write_index_as_one_displacement(l, tree, items, chain, out)))
        write_expression(tree, items, l.t, leaves(l), out);
}

/* The operand's value in 16 bits, where it is known exactly. */
bool known_value(const line &l, const expr_tree &tree, token_span items, long long *value) {
    value_range v{};
    if (!range_of(tree, tree.root, items, l.values, &v) || v.lo != v.hi)
        return false;
    *value = v.lo & 0xFFFF;
    return true;
}

bool starts_with_paren(const line_text &out, std::size_t start) {
    return out.size > start && out.bytes[start] == '(';
}

/* What is said of an operand once written, and the target's forms of its value and parentheses. */
void finish_operand(line &l, const expr_tree &tree, token_span items, bool byte, std::size_t start,
                    line_text &out) {
    const std::string_view written = text_of(out, start);
    if (byte)
        check_byte(l, written, tree, items);
    /*
     * z80asm reads IM 0+1 as IM 0 and refuses IM $01, and it and GNU as
     * refuse RST -K-K; all take the mode and the restart as a number.
     */
    long long value = 0;
    if (is_mode_or_restart(l) && known_value(l, tree, items, &value)) {
        out.size = start;
        append_part(out, value);
        return;
    }
    if (!starts_with_paren(out, start))
        return;
    /* A symbol written as its negative value, alone, is no memory operand: (0-7) is 0-7. */
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::leaf && text_of(out, start).substr(0, 3) == "(0-") {
        erase_at(out, start, 1);
        --out.size;
    }
    if (l.t.paren_first_is_memory && root.kind != node_kind::group && starts_with_paren(out, start))
        insert_at(out, start, '+');
}

/*
 * Writes the operand.  No rewrite takes one leaf alone, which is most
 * operands ($ alone is $+0), and no order of binding reads it otherwise.
 */
void append_expression(line &l, token_span items, bool byte, line_text &out) {
    thread_local expr_tree tree;
    const std::size_t start = out.size;
    if (!parse_expression(items, l.t.binding, &tree)) {
        append_as_they_stand(l, items, out);
        say(l, false, "the operand ", without_outer_spaces(std::string(text_of(out, start))),
            " is not one expression: written as it stands");
        return;
    }
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::leaf) {
        check_leaf(l, tree, items);
        write_leaf(l, items[root.item], out);
        return finish_operand(l, tree, items, byte, start, out);
    }
    thread_local term_chain chain;
    index_terms(tree, items, chain);
    check_operand(l, tree, items, chain);
    append_rewritten(l, tree, items, chain, out);
    check_order(l, text_of(out, start), tree, items);
    finish_operand(l, tree, items, byte, start, out);
}

bool is_data_string_directive(unsigned mnemonic) {
    return mnemonic == MN_DB || mnemonic == MN_DEFB || mnemonic == MN_DM || mnemonic == MN_DEFM;
}

/*
 * A register or a condition alone, the most common operand, is written as its
 * text: it has no value, so no check can name it and no rewriting applies.
 * The index registers are left to the checks, and so are $ and the word
 * operators, and a keyword value without a text, which is named.
 */
bool is_plain_register(token_span items) {
    const token &k = items[0];
    return items.size() == 1 && k.kind == token_kind::operand && k.code != OP_IX &&
           k.code != OP_IY && k.code != OP_HERE && (k.code < OP_AND || k.code > OP_MOD) &&
           has_operand_text(k.code);
}

/*
 * INCLUDE's string names a tokenised file, which the assembler cannot read:
 * a file that the run converts is included as its source, under the name it
 * is written under.  Any other is written as it stands, and named.
 */
std::string included(line &l, std::string_view name) {
    const std::string *written = l.symbols.includes != nullptr
                                     ? included_file(*l.symbols.includes, std::string(name))
                                     : nullptr;
    if (written != nullptr)
        return quoted(*written);
    say(l, false, "INCLUDE names ", shown(quoted(name)),
        ", a file that this run does not convert: written as it stands; convert the files "
        "together with -d DIR");
    return quoted(name);
}

void append_operand(line &l, token_span items, bool byte, line_text &out) {
    bool string = items.size() == 1 && items[0].kind == token_kind::string;
    if (string && is_data_string_directive(l.mnemonic))
        append_data_string(string_chars(l, items[0]), out);
    else if (string && l.mnemonic == MN_INCLUDE)
        out += included(l, string_chars(l, items[0]));
    else if (items.empty())
        say(l, false, "an operand is empty: written as it stands");
    else if (is_plain_register(items))
        out += operand_view(items[0].code);
    else
        append_expression(l, items, byte, out);
}

/*
 * Tokens of one place in a record, held in place: each token takes one byte
 * of the record after its length byte at least, so no record has more.
 */
struct token_run {
    token tokens[RECORD_LENGTH_MASK];
    std::size_t count;
};

token_span span_of(const token_run &run) {
    return token_span(run.tokens, run.count);
}

/*
 * Keeps a copy of the token, field by field: a token just read is written
 * so, and a copy of the whole in wider moves would wait for those writes.
 */
void keep(token_run &run, const token &k) {
    token &kept = run.tokens[run.count++];
    kept.kind = k.kind;
    kept.code = k.code;
    kept.value = k.value;
    kept.text = k.text;
    kept.text_end = k.text_end;
}

bool is_comma(const token &k) {
    return k.kind == token_kind::operator_char && operator_char(k.code) == ',';
}

/*
 * The operands, split at the commas outside parentheses, as runs of the
 * items.  The list is kept from line to line and holds until the next split.
 */
const operand_list &split_operands(token_span items) {
    thread_local operand_list operands;
    operands.clear();
    if (items.empty())
        return operands;
    int depth = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        char c = items[i].kind == token_kind::operator_char ? operator_char(items[i].code) : 0;
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            operands.emplace_back(items.begin() + first, i - first);
            first = i + 1;
        }
    }
    operands.emplace_back(items.begin() + first, items.size() - first);
    return operands;
}

bool holds_here(token_span operand) {
    for (const token &k : operand)
        if (is_operand(k, OP_HERE))
            return true;
    return false;
}

bool is_data_directive(unsigned mnemonic) {
    return is_data_string_directive(mnemonic) || mnemonic == MN_DW || mnemonic == MN_DEFW;
}

/* $ means the statement's address in every item; a target that reads it otherwise is told. */
void check_here_in_items(line &l, const operand_list &operands) {
    if (!l.t.here_is_the_items_address || !is_data_directive(l.mnemonic))
        return;
    for (std::size_t i = 1; i < operands.size(); ++i)
        if (holds_here(operands[i]))
            say(l, false, l.t.name,
                " reads $ in an item after the first as that item's own address, not the "
                "statement's");
}

void append_operands(line &l, token_span items, line_text &out) {
    const operand_list &operands = split_operands(items);
    check_here_in_items(l, operands);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0)
            out += ',';
        append_operand(l, operands[i], is_byte_operand(l, operands, i), out);
    }
}

/* EX AF,AF': the file keeps the apostrophe as a byte that means nothing, or leaves it out. */
bool is_ex_af(const line &l, token_span items) {
    return l.mnemonic == MN_EX && items.size() == 3 && is_operand(items[0], OP_AF) &&
           is_comma(items[1]) && is_operand(items[2], OP_AF);
}

std::string_view mnemonic_for(line &l) {
    if (l.mnemonic == MN_SHIFT) {
        say(l, false, "??? is written as ", l.t.shift,
            ", the undocumented shift CB 30-37 that its place among the shifts suggests; the "
            "file does not say which instruction it is",
            (l.t.shift_option != nullptr
                 ? std::string("; ") + l.t.title + " takes it only with " + l.t.shift_option
                 : std::string()));
        return l.t.shift;
    }
    if (!has_mnemonic_text(l.mnemonic))
        say(l, true, "the keyword value ", hex_byte(l.mnemonic),
            " has no text in qelmar2's tables");
    if (l.mnemonic == MN_DM && !l.t.has_dm)
        return "DEFM";
    return mnemonic_view(l.mnemonic);
}

/* A record's tokens by their place: before the mnemonic, the mnemonic and its operands, the
 * comment. */
struct statement {
    token_run before;
    token_run operands;
    token comment;
    bool has_mnemonic;
    bool has_comment;
    bool tab_before_comment;
    /* Whether a byte that means nothing is among the tokens. */
    bool holds_nothing;
};

/*
 * The items without the bytes that mean nothing, each of which is named: the
 * items themselves where there is none, else a vector kept from line to line.
 * The result holds until the next call.
 */
token_span without_nothing(line &l, token_span items) {
    if (std::none_of(items.begin(), items.end(),
                     [](const token &k) { return k.kind == token_kind::nothing; }))
        return items;
    thread_local std::vector<token> kept;
    kept.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool apostrophe =
            items[i].code == TOK_APOSTROPHE && i > 0 && is_operand(items[i - 1], OP_AF);
        if (items[i].kind != token_kind::nothing)
            kept.push_back(items[i]);
        else if (!apostrophe || l.mnemonic != MN_EX)
            say(l, false, "the byte ", hex_byte(items[i].code),
                " means nothing in a statement and is left out");
    }
    return kept;
}

/* The statement's tokens, without the bytes that mean nothing, as without_nothing gives them. */
token_span meaningful(line &l, const token_run &items, bool holds_nothing) {
    return holds_nothing ? without_nothing(l, span_of(items)) : span_of(items);
}

/* The statement after the label field: mnemonic, tab, operands. */
void append_statement(line &l, const statement &s, line_text &out) {
    token_span operands = meaningful(l, s.operands, s.holds_nothing);
    const std::string_view mnemonic = mnemonic_for(l);
    if (is_ex_af(l, operands)) {
        out += mnemonic;
        out += "\tAF,AF'";
        return;
    }
    if (l.mnemonic == MN_GLOBAL && !l.t.has_global) {
        out += "; GLOBAL ";
    } else {
        out += mnemonic;
        out += '\t';
    }
    append_operands(l, operands, out);
}

/* Reads the record's statement into s, whose runs of tokens are kept from line to line. */
void read_statement(record_reader &r, line &l, statement &s) {
    s.before.count = 0;
    s.operands.count = 0;
    s.comment = token{};
    s.has_mnemonic = s.has_comment = s.tab_before_comment = s.holds_nothing = false;
    while (r.q < r.end) {
        token k = read_token(r);
        s.holds_nothing = s.holds_nothing || k.kind == token_kind::nothing;
        if (k.kind == token_kind::comment) {
            s.comment = k;
            s.has_comment = true;
            s.tab_before_comment = tab_before_comment(r);
        } else if (k.kind == token_kind::mnemonic) {
            s.has_mnemonic = true;
            l.mnemonic = k.code;
        } else {
            keep(s.has_mnemonic ? s.operands : s.before, k);
        }
    }
}

/* A number, string or operator before the mnemonic has no place that an assembler reads. */
void append_before(line &l, const statement &s, line_text &out) {
    if (s.before.count == 0)
        return;
    const token_span kept = meaningful(l, s.before, s.holds_nothing);
    if (kept.empty())
        return;
    say(l, true, "the line holds a number, string or operator before its mnemonic");
    append_as_they_stand(l, kept, out);
}

/* The record's mnemonic, read up to it, or 0 for a record without one. */
unsigned mnemonic_of(record_reader &r) {
    while (r.q < r.end) {
        token k = read_token(r);
        if (k.kind == token_kind::mnemonic)
            return k.code;
    }
    return 0;
}

/* Whether the record at p, which is labelled, is an EQU. */
bool is_labelled_equ(const source_image &image, std::size_t p) {
    record_reader r = open_record(image, p);
    read_label(r);
    return mnemonic_of(r) == MN_EQU;
}

/*
 * Of the labelled EQU records, those whose symbol no other record labels, in
 * the file's order; `labels` counts each symbol's labels, up to 2.
 */
std::vector<std::size_t> equ_records(const source_image &image,
                                     const std::vector<unsigned char> &labels,
                                     const std::vector<std::size_t> &equs) {
    std::vector<std::size_t> records;
    for (std::size_t p : equs) {
        record_reader r = open_record(image, p);
        if (labels[read_label(r)] == 1)
            records.push_back(p);
    }
    return records;
}

/*
 * Takes in the value of the symbol that the EQU of the record at p gives,
 * where it is known exactly; returns whether it did.
 */
bool equ_value(const source_image &image, std::size_t p, const target &t, file_symbols &symbols) {
    symbol_values &values = symbols.values;
    record_reader r = open_record(image, p);
    unsigned index = read_label(r);
    if (value_of_symbol(values, index) != nullptr)
        return false;
    said_of_line ignored;
    line l{image, t, ignored, 0, values, symbols, p};
    thread_local statement s;
    read_statement(r, l, s);
    thread_local std::vector<token> items;
    items.clear();
    for (const token &k : span_of(s.operands))
        if (k.kind != token_kind::nothing)
            items.push_back(k);
    thread_local expr_tree tree;
    value_range v{};
    if (!parse_expression(items, t.binding, &tree) ||
        !range_of(tree, tree.root, items, values, &v) || v.lo != v.hi)
        return false;
    give_value(values, index, v.lo);
    return true;
}

/*
 * The name that a label defines in the written source, by which two labels
 * meet: the text that symbol_text writes, without what is said of it.
 */
std::string defined_name(const source_image &image, const target &t, unsigned index) {
    const std::string name = stored_name(image, index);
    return name.empty() ? unnamed_text(index) : written_name(t, name);
}

/* The line that first defined the label of the record at p, where an earlier record did. */
bool defined_before(std::size_t p, unsigned index, const file_symbols &symbols,
                    std::size_t *first_line) {
    const symbol_label &label = symbols.labels[index];
    if (label.name_at == p)
        return false;
    *first_line = label.name_line;
    return true;
}

bool has_error(const said_of_line &said) {
    for (const said_of_line::message &m : said.messages)
        if (m.error)
            return true;
    return false;
}

void append_line(const source_image &image, std::size_t p, const target &t, said_of_line &said,
                 const file_symbols &symbols, line_text &out) {
    record_reader r = open_record(image, p);
    line l{image, t, said, 0, symbols.values, symbols, p};
    const std::size_t start = out.size;
    const bool labelled = is_labelled(image, p);
    const unsigned index = labelled ? read_label(r) : 0;
    if (labelled) {
        out += symbol_text(l, index);
        out += ':';
    }
    const std::size_t label_end = out.size - labelled;
    if (tab_after_label(r))
        out += '\t';
    thread_local statement s;
    read_statement(r, l, s);
    const std::size_t body = out.size;
    append_before(l, s, out);
    if (s.has_mnemonic)
        append_statement(l, s, out);
    if (s.has_comment) {
        out += s.tab_before_comment ? "\t; " : "; ";
        std::size_t count = 0;
        const unsigned char *text = span_at(image, s.comment.text, s.comment.text_end, &count);
        append_shown(reinterpret_cast<const char *>(text), count, out);
    }
    std::size_t first_line = 0;
    const bool again = labelled && defined_before(p, index, symbols, &first_line);
    if (again)
        say(l, true, "the label ", text_of(out, start).substr(0, label_end - start),
            " is defined again: line ", static_cast<long long>(first_line), " defined it first");
    /*
     * A line that cannot be written stops the assembler, with the line kept in
     * a comment; its label stays, for the lines that use it, unless it is the
     * label that is defined again.
     */
    const std::size_t kept = again ? start : body;
    if (again || has_error(said)) {
        thread_local line_text text;
        text.size = 0;
        append_shown(out.bytes.data() + kept, out.size - kept, text);
        out.size = kept;
        out += ".error\t; ";
        out += text_of(text);
    }
}

} // namespace

std::string convert_line(const source_image &image, std::size_t p, const target &t,
                         std::vector<finding> &findings, const file_symbols &symbols) {
    line_text out;
    said_of_line said;
    append_line(image, p, t, said, symbols, out);
    for (finding &f : findings_of(said))
        findings.push_back(std::move(f));
    return std::string(text_of(out));
}

namespace {

/* Appends what is said of line `number` to `text`, in the form FILE:LINE: message. */
void tell(diagnostics &d, std::string_view file_name, std::size_t number, const said_of_line &said,
          line_text &text) {
    if (said.messages.empty())
        return;
    ++d.lines_named;
    for (const said_of_line::message &m : said.messages) {
        text += file_name;
        text += ':';
        append_part(text, static_cast<long long>(number));
        text += m.error ? ": error: " : ": warning: ";
        text += text_of(said, m);
        text += '\n';
    }
}

/* Takes in the label of the record at p, the file's line `number`. */
void take_label(const source_image &image, const target &t, std::size_t p, std::size_t number,
                std::unordered_map<std::string, symbol_label> &first_of_name,
                std::vector<unsigned char> &count, file_symbols &symbols) {
    record_reader r = open_record(image, p);
    unsigned index = read_label(r);
    if (index >= count.size()) {
        count.resize(index + 1);
        symbols.labels.resize(index + 1);
    }
    count[index] = static_cast<unsigned char>(std::min(count[index] + 1, 2));
    symbol_label &label = symbols.labels[index];
    if (label.at != NOT_LABELLED)
        return;
    /* Two symbols written under one name meet: the first record that defines the name is kept. */
    symbol_label first{p, p, number};
    label = first_of_name.emplace(defined_name(image, t, index), first).first->second;
    label.at = p;
}

/*
 * Takes in the label of the record at p, the file's line `number`, and the
 * record itself if it is an EQU.  Like a record's conversion, a call of its
 * own.
 */
[[gnu::noinline]] void take_labelled(const source_image &image, const target &t, std::size_t p,
                                     std::size_t number,
                                     std::unordered_map<std::string, symbol_label> &first_of_name,
                                     std::vector<unsigned char> &count, file_symbols &symbols,
                                     std::vector<std::size_t> &labelled_equs) {
    take_label(image, t, p, number, first_of_name, count, symbols);
    if (is_labelled_equ(image, p))
        labelled_equs.push_back(p);
}

file_symbols symbols_of(const source_image &image, const target &t) {
    file_symbols symbols;
    std::unordered_map<std::string, symbol_label> first_of_name;
    std::vector<unsigned char> count;
    std::vector<std::size_t> labelled_equs;
    std::size_t number = 0;
    walk_records(image, [&](std::size_t p) {
        ++number;
        if (is_labelled(image, p))
            take_labelled(image, t, p, number, first_of_name, count, symbols, labelled_equs);
        return true;
    });
    const std::vector<std::size_t> equs = equ_records(image, count, labelled_equs);
    /* Each pass takes in the EQUs whose symbols the one before worked out. */
    for (int pass = 0; pass < 4; ++pass) {
        bool more = false;
        for (std::size_t p : equs)
            more = equ_value(image, p, t, symbols) || more;
        if (!more)
            break;
    }
    return symbols;
}

/* Lines are written in blocks of about this many bytes, each told of once it is written. */
constexpr std::size_t BLOCK_SIZE = 32768;

/* Writes the block of lines, then what is said of them; false if the write failed. */
bool write_block(line_text &text, line_text &said, std::FILE *out, diagnostics &d) {
    if (text.size != 0)
        put_bytes(reinterpret_cast<const unsigned char *>(text.bytes.data()), text.size, out);
    text.size = 0;
    if (output_failed(out))
        return false;
    if (said.size == 0)
        return true;
    if (d.err != nullptr)
        std::fwrite(said.bytes.data(), 1, said.size, d.err);
    else
        *d.kept += text_of(said);
    said.size = 0;
    return true;
}

/* What the walk over a file's records carries from one record to the next. */
struct conversion {
    const source_image &image;
    const target &t;
    const file_symbols &symbols;
    std::FILE *out;
    diagnostics &d;
    std::string_view file_name;
    said_of_line of_line;
    line_text text;
    line_text said;
    std::size_t number;
    bool named;
};

/*
 * Converts the record at p, the next line, and writes the lines once a block
 * is full; false if a write failed.  A record is a call of its own, never
 * inlined into the walk: an engine that compiles WebAssembly in tiers, as
 * the browsers do, runs a function's faster code from its next call on, and
 * the walk is one call a file.
 */
[[gnu::noinline]] bool convert_record(conversion &c, std::size_t p) {
    c.of_line.text.size = 0;
    c.of_line.messages.clear();
    append_line(c.image, p, c.t, c.of_line, c.symbols, c.text);
    c.text += '\n';
    tell(c.d, c.file_name, ++c.number, c.of_line, c.said);
    c.named = c.named || !c.of_line.messages.empty();
    return c.text.size < BLOCK_SIZE || write_block(c.text, c.said, c.out, c.d);
}

} // namespace

convert_status convert_file(const unsigned char *file, std::size_t size, const target &t,
                            std::FILE *out, diagnostics &d, const include_names *includes) {
    source_image image{};
    if (!image_of(file, size, &image))
        return convert_status::not_qelmar2;
    file_symbols symbols = symbols_of(image, t);
    symbols.includes = includes;
    conversion c{image, t, symbols, out, d, d.file_name, {}, {}, {}, 0, false};
    bool written = true;
    walk_records(image, [&](std::size_t p) { return written = convert_record(c, p); });
    if (!(written && write_block(c.text, c.said, out, d)) || std::fflush(out) != 0)
        return convert_status::output_failed;
    return c.named ? convert_status::named : convert_status::certain;
}
