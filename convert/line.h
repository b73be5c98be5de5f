#ifndef QM2TXT_CONVERT_LINE_H
#define QM2TXT_CONVERT_LINE_H

/*
 * What the rooms of the conversion share: the record being converted, what
 * is said of it, and the buffers that one conversion reuses from line to
 * line.
 */

#include <charconv>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/convert.h"
#include "convert/diagnostics.h"
#include "convert/expression.h"
#include "convert/line_text.h"
#include "convert/target.h"
#include "format/image.h"
#include "format/statement.h"
#include "format/tokens.h"

/* One message said of a line: its text is in the buffer of the messages that hold it. */
struct message_record {
    std::size_t line;
    diagnostic_kind kind;
    std::size_t from;
    std::size_t to;
};

/*
 * What is said of the lines of a block, their messages one after another in
 * one buffer kept from block to block, so that a message is no allocation of
 * its own: a quarter of a file's lines may be named.
 */
struct line_messages {
    line_text text;
    std::vector<message_record> records;
};

/* Whether a record from `first` on is an error. */
inline bool holds_error(const line_messages &m, std::size_t first) {
    for (std::size_t i = first; i < m.records.size(); ++i)
        if (m.records[i].kind == diagnostic_kind::error)
            return true;
    return false;
}

inline std::string_view text_of(const line_messages &m, const message_record &r) {
    return std::string_view(m.text.bytes.data() + r.from, r.to - r.from);
}

/*
 * Tokens of one place in a record, held in place: each token takes one byte
 * of the record after its length byte at least, so no record has more.
 */
struct token_run {
    token tokens[RECORD_LENGTH_MASK];
    std::size_t count;
};

inline token_span span_of(const token_run &run) {
    return token_span(run.tokens, run.count);
}

/* A record's tokens by their place: before the mnemonic, the mnemonic's operands, the comment. */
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

/* The additive nodes of an index, from (IX+a-b...)'s first operator to its last. */
using term_chain = std::vector<const expr_node *>;

/* A statement's operands, each a run of its tokens. */
using operand_list = std::vector<token_span>;

/*
 * Each symbol's name as written for the target, by index, worked out at its
 * first use: a file names the same symbols on many lines.  A name is 14
 * characters at most ("QM" and six bytes in hex), so that the table stays
 * small.  What is said of a symbol's name is kept apart, for the few of
 * which something is said.  The table is filled as the lines are converted,
 * for the target of the lines it was filled for.
 */
struct written_names {
    struct name {
        unsigned char length; /* 0 until the name is worked out */
        bool has_messages : 1;
        bool undefined : 1; /* no record of the run defines it */
        char text[14];
    };
    std::vector<name> names;
    std::unordered_map<unsigned, std::vector<finding>> messages;
};

/*
 * The buffers that a conversion reuses from line to line, so that a line
 * allocates nothing once the first lines have grown them.  One conversion
 * owns them and hands them down with each line; each is used by one step of
 * a line's writing, which never calls itself.
 */
struct line_scratch {
    statement read;
    /* The statement's tokens without the bytes that mean nothing, where it holds some. */
    std::vector<token> meaningful;
    operand_list operands;
    /* The operand being written, as the target reads it, and read from left to right. */
    expr_tree tree;
    expr_tree left_to_right;
    term_chain index_terms;
    /* A line that cannot be written, as its .error line's comment shows it. */
    line_text error_comment;
    /* The operands that a value was written for, which the line's comment keeps. */
    line_text meant;
    written_names names;
};

/* The record being converted. */
struct line {
    const source_image &image;
    const target &t;
    line_messages &messages;
    line_scratch &scratch;
    const file_symbols &symbols;
    /* The offset of the record's length byte, and its line in the file, from 1. */
    std::size_t at;
    std::size_t number;
    /* Its first message among `messages`: the ones before are of earlier lines. */
    std::size_t first_message;
    unsigned mnemonic;
};

inline bool is_operand(const token &k, unsigned code) {
    return k.kind == token_kind::operand && k.code == code;
}

inline void append_part(line_text &text, std::string_view part) {
    text += part;
}

inline void append_part(line_text &text, long long number) {
    char digits[24];
    text += std::string_view(
        digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr -
                                         digits));
}

/* Keeps the message written from `from` on, unless the line has said it already. */
void keep_message(line &l, diagnostic_kind kind, std::size_t from);

/* Says what is found of the line, in a message made of the parts, texts and numbers, once a line.
 */
template <class... Parts> void say(line &l, diagnostic_kind kind, const Parts &...parts) {
    const std::size_t from = l.messages.text.size;
    (append_part(l.messages.text, parts), ...);
    keep_message(l, kind, from);
}

/* A doubt about the line's meaning: it is written, and named. */
template <class... Parts> void warn(line &l, const Parts &...parts) {
    say(l, diagnostic_kind::warning, parts...);
}

/* What cannot be written: the line becomes an .error line. */
template <class... Parts> void refuse(line &l, const Parts &...parts) {
    say(l, diagnostic_kind::error, parts...);
}

/* What is said of the lines from record `first` on, as the tests and the symbols' table keep it. */
std::vector<finding> findings_of(const line_messages &m, std::size_t first = 0);

/*
 * Hands the messages to d's receiver as records, made in `records`, and
 * empties them; false if the receiver could not take them.
 */
bool hand_over(line_messages &m, diagnostics &d, std::vector<diagnostic> &records);

#endif
