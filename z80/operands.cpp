/*
 * Turns a record into a mnemonic and operand slices, sorts operands into the kinds that the
 * instruction table is matched on, and computes their numbers. read_statement fills a
 * statement_tokens first; kind_of then narrows one of its slices to the tokens that carry a value,
 * which evaluate can reduce to 16 bits. evaluate descends from expression to primary to leaf over
 * one shared position, and the first failure ends it. Symbols and the address come from the
 * caller's value_source, so the same tokens can be evaluated again as more becomes known.
 */
#include "z80/operands.h"

namespace {

char char_of(const token &k) {
    return k.kind == token_kind::operator_char ? operator_char(k.code) : 0;
}

void keep(record_list<token> &tokens, const token &k) {
    copy_token(tokens.items[tokens.count++], k);
}

/* The operand that ends before token `end`, from token `from`. */
void add_operand(statement_tokens &s, std::size_t from, std::size_t end) {
    s.operands.items[s.operands.count++] = token_slice{s.tokens.items + from, end - from};
}

} // namespace

// The operands are slices into s.tokens, so they hold only until s is read into again, and a copy
// of s would still point into the original's list.
void read_statement(const source_image &image, std::size_t p, statement_tokens &s) {
    record_reader r = open_record(image, p);
    s.labelled = is_labelled(image, p);
    s.label = s.labelled ? read_label(r) : 0;
    s.mnemonic = 0;
    s.stray = false;
    s.tokens.count = 0;
    s.operands.count = 0;
    bool read_mnemonic = false;
    int depth = 0;
    std::size_t from = 0;
    while (r.q < r.end) {
        token k = read_token(r);
        if (k.kind == token_kind::comment)
            break;
        if (k.kind == token_kind::nothing)
            continue;
        if (k.kind == token_kind::mnemonic) {
            s.mnemonic = k.code;
            read_mnemonic = true;
        } else if (!read_mnemonic) {
            // Such a token is dropped and leaves just this flag, from which classify reports
            // no_such_instruction.
            s.stray = true;
        } else {
            /* The operands are split at the commas outside parentheses. */
            const char c = char_of(k);
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ',' && depth == 0) {
                add_operand(s, from, s.tokens.count);
                // The comma itself is kept below, so the next operand starts one past it: for
                // A,(5) the comma is token 1, the first operand is token 0 and the second is
                // tokens 2 to 4.
                from = s.tokens.count + 1;
            }
            keep(s.tokens, k);
        }
    }
    // After a final comma this adds an operand of no tokens, which kind_of calls a value and
    // evaluate then refuses. Without any tokens there are no operands at all.
    if (!s.tokens.empty())
        add_operand(s, from, s.tokens.count);
}

namespace {

using K = operand_kind;

/* The kinds of the keywords A to M of the operand table, in its order. */
constexpr K KEYWORD_KINDS[] = {
    K::reg_a,   K::reg_b,   K::reg_c,   K::reg_d,   K::reg_e,   K::reg_h,   K::reg_l,   K::reg_i,
    K::reg_r,   K::pair_bc, K::pair_de, K::pair_hl, K::pair_sp, K::pair_ix, K::pair_iy, K::pair_af,
    K::cond_nz, K::cond_z,  K::cond_nc, K::cond_c,  K::cond_po, K::cond_pe, K::cond_p,  K::cond_m,
};

bool is_keyword(const token &k, unsigned code) {
    return k.kind == token_kind::operand && k.code == code;
}

/* The register or the condition that a token alone names, or `value`. */
K keyword_kind(const token &k) {
    // A code below the first keyword wraps to a huge number, so the one upper bound check refuses
    // it too.
    std::size_t at = k.code - TOK_KEYWORD_FIRST;
    if (k.kind != token_kind::operand || at >= sizeof KEYWORD_KINDS / sizeof KEYWORD_KINDS[0])
        return K::value;
    return KEYWORD_KINDS[at];
}

/* Whether the parenthesis that the operand starts with closes at its end. */
bool is_in_parentheses(token_slice operand) {
    if (operand.count < 2 || char_of(operand[0]) != '(')
        return false;
    int depth = 0;
    for (std::size_t i = 0; i < operand.count; ++i) {
        char c = char_of(operand[i]);
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        // Depth 0 before the last token means that the first parenthesis only groups: (1+2)*(3+4)
        // closes at token 4 of 11, so it is a value and not memory.
        if (depth == 0)
            return i + 1 == operand.count;
    }
    return false;
}

/* The memory operand that one keyword in parentheses names, or at_value. */
K memory_kind(const token &k) {
    switch (keyword_kind(k)) {
    case K::pair_hl:
        return K::at_hl;
    case K::pair_bc:
        return K::at_bc;
    case K::pair_de:
        return K::at_de;
    case K::pair_sp:
        return K::at_sp;
    case K::reg_c:
    case K::cond_c:
        return K::at_c;
    case K::pair_ix:
        return K::at_ix;
    case K::pair_iy:
        return K::at_iy;
    default:
        return K::at_value;
    }
}

} // namespace

operand_kind kind_of(token_slice operand, token_slice *value) {
    *value = operand;
    if (operand.count == 1 && keyword_kind(operand[0]) != K::value)
        return keyword_kind(operand[0]);
    if (!is_in_parentheses(operand))
        return K::value;
    token_slice inner{operand.first + 1, operand.count - 2};
    *value = inner;
    // Empty parentheses are at_value with no tokens, which evaluate refuses.
    if (inner.count < 2)
        return inner.count == 1 ? memory_kind(inner[0]) : K::at_value;
    const bool ix = is_keyword(inner[0], OP_IX), iy = is_keyword(inner[0], OP_IY);
    const char sign = char_of(inner[1]);
    // The sign stays in the value, where primary takes it as a leading sign: (IX-3+1) leaves -3+1,
    // which gives 65534, or -2 in 16 bits.
    if ((ix || iy) && (sign == '+' || sign == '-')) {
        *value = token_slice{inner.first + 1, inner.count - 1};
        return ix ? K::at_ix_d : K::at_iy_d;
    }
    return K::at_value;
}

namespace {

// The state of one evaluate call: pos is the next token to read, moved on by each function that
// consumes one.
struct evaluator {
    token_slice tokens;
    std::size_t pos;
    const source_image &image;
    const value_source &values;
    value_result result;
};

bool fail(evaluator &e, value_error error) {
    e.result.error = error;
    return false;
}

/* The operator that the token stands for between two operands: + - * / ^ & | M(OD), or 0. */
char binary_of(const token &k) {
    char c = char_of(k);
    if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^')
        return c;
    if (k.kind != token_kind::operand || k.code < OP_AND || k.code > OP_MOD)
        return 0;
    // Indexed by distance from OP_AND, so the codes up to OP_MOD must stay four in a row, in this
    // order.
    static const char words[] = {'&', '^', '|', 'M'};
    return words[k.code - OP_AND];
}

// Both operands arrive as 0 to 65535, so / and MOD see no negative numbers: -2/2 is 65534/2, or
// 32767. A difference below zero wraps at the final mask: 2-3 is 65535.
bool combine(evaluator &e, char op, long l, long r, long *v) {
    switch (op) {
    case '+':
        *v = l + r;
        break;
    case '-':
        *v = l - r;
        break;
    case '*':
        *v = (l * r) & 0xFFFF;
        break;
    case '/':
    case 'M':
        if (r == 0)
            return fail(e, value_error::division_by_zero);
        *v = op == '/' ? l / r : l % r;
        break;
    case '&':
        *v = l & r;
        break;
    case '|':
        *v = l | r;
        break;
    default:
        *v = l ^ r;
        break;
    }
    *v &= 0xFFFF;
    return true;
}

// Declared ahead because primary calls it for parentheses and it calls primary for each operand.
bool expression(evaluator &e, long *v);

bool leaf(evaluator &e, const token &k, long *v) {
    if (k.kind == token_kind::number) {
        *v = k.value;
    } else if (k.kind == token_kind::symbol) {
        // Set before the lookup, so that a failure can say which symbol it was.
        e.result.symbol = k.value;
        if (!e.values.symbol(e.values.context, k.value, v))
            return fail(e, value_error::unknown_symbol);
    } else if (is_keyword(k, OP_HERE)) {
        if (!e.values.here_known)
            return fail(e, value_error::unknown_here);
        *v = e.values.here;
    } else if (k.kind == token_kind::string) {
        std::size_t count = 0;
        const unsigned char *text = span_at(e.image, k.text, k.text_end, &count);
        bool closed = count > 0 && text[count - 1] == TOK_STRING;
        // The span may include the closing quote, so one character is two bytes when closed and
        // one when not. An empty string fails here, before text[0] is read.
        if (count != (closed ? 2u : 1u))
            return fail(e, value_error::string_as_value);
        *v = text[0];
    } else {
        return fail(e, value_error::not_an_expression);
    }
    *v &= 0xFFFF;
    return true;
}

bool primary(evaluator &e, long *v) {
    if (e.pos >= e.tokens.count)
        return fail(e, value_error::not_an_expression);
    const token &k = e.tokens[e.pos++];
    const char c = char_of(k);
    if (c == '(') {
        if (!expression(e, v))
            return false;
        if (e.pos >= e.tokens.count || char_of(e.tokens[e.pos]) != ')')
            return fail(e, value_error::not_an_expression);
        ++e.pos;
        return true;
    }
    if (c == '+' || c == '-') {
        // The sign takes just the next primary, so -2+3 is (-2)+3, and signs may repeat: --5 is 5.
        if (!primary(e, v))
            return false;
        *v = (c == '-' ? -*v : *v) & 0xFFFF;
        return true;
    }
    return leaf(e, k, v);
}

bool expression(evaluator &e, long *v) {
    if (!primary(e, v))
        return false;
    // A closing parenthesis is no operator, so it ends the loop and is left for primary to
    // consume. With no precedence, 1+2*3 goes 1, 3, 9.
    while (e.pos < e.tokens.count && binary_of(e.tokens[e.pos]) != 0) {
        const char op = binary_of(e.tokens[e.pos++]);
        long r = 0;
        if (!primary(e, &r) || !combine(e, op, *v, r, v))
            return false;
    }
    return true;
}

} // namespace

value_result evaluate(token_slice tokens, const source_image &image, const value_source &values) {
    evaluator e{tokens, 0, image, values, value_result{value_error::none, 0, 0}};
    long v = 0;
    // Tokens left after a whole expression, as in 5 6, make it invalid; an earlier failure keeps
    // its own error.
    if (expression(e, &v) && e.pos != tokens.count)
        fail(e, value_error::not_an_expression);
    if (e.result.error == value_error::none)
        e.result.value = v;
    return e.result;
}

// Appends without clearing out, and a symbol named twice is added twice.
void symbols_in(token_slice tokens, std::vector<unsigned> &out) {
    for (std::size_t i = 0; i < tokens.count; ++i)
        if (tokens[i].kind == token_kind::symbol)
            out.push_back(tokens[i].value);
}
