#include "convert/operands.h"

#include <string>

#include "convert/checks.h"
#include "convert/names.h"
#include "convert/rewrites.h"
#include "convert/texts.h"
#include "convert/values.h"
#include "format/stream.h"

namespace {

void write_leaf(line &l, const token &k, line_text &out) {
    if (k.kind == token_kind::number)
        return append_number(k.code, static_cast<std::uint16_t>(k.value), out);
    if (k.kind == token_kind::symbol) {
        /* GLOBAL names a symbol: its value would be no name. */
        if (l.mnemonic == MN_GLOBAL || !write_later_symbol(l, k.value, out))
            append_symbol_text(l, k.value, out);
        return;
    }
    if (k.kind == token_kind::string) {
        out += value_string(l, string_chars(l, k));
        return;
    }
    if (!has_operand_text(k.code))
        refuse(l, "the keyword value ", hex_byte(k.code), " has no text in qelmar2's tables");
    out += operand_view(k.code);
}

void write_leaf_of_line(void *l, const token &k, line_text &out) {
    write_leaf(*static_cast<line *>(l), k, out);
}

/* A word operator's spelling keeps its spaces; a message does not show them at an end. */
std::string without_outer_spaces(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

/*
 * Writes the operand.  No rewrite takes one leaf alone, which is most
 * operands ($ alone is $+0), and no order of binding reads it otherwise.
 */
void append_expression(line &l, token_span items, value_field f, line_text &out) {
    expr_tree &tree = l.scratch.tree;
    const std::size_t start = out.size;
    if (!parse_expression(items, bindings_of(l.t), &tree)) {
        append_as_they_stand(l, items, out);
        warn(l, "the operand ", without_outer_spaces(text_of(out, start)),
             " is not one expression: written as it stands");
        return;
    }
    const expr_node &root = tree.nodes[static_cast<std::size_t>(tree.root)];
    if (root.kind == node_kind::leaf) {
        check_leaf(l, f, tree, items);
        write_leaf(l, items[root.item], out);
    } else {
        term_chain &chain = l.scratch.index_terms;
        index_terms(tree, items, chain);
        check_operand(l, f, tree, items, chain);
        append_rewritten(l, tree, items, chain, out);
        check_order(l, text_of(out, start), tree, items);
    }
    if (f == value_field::byte || f == value_field::port)
        check_byte(l, f, text_of(out, start), tree, items);
    rewrite_written(l, f, tree, items, start, out);
}

/*
 * A register or a condition alone, the most common operand, is written as its
 * text: it has no value, so no check can name it and no rewriting applies.
 * The index registers are left to the checks, and so are $ and the word
 * operators, and a keyword value without a text, which is named.
 */
bool is_plain_register(token_span items) {
    const token &k = items[0];
    return items.size() == 1 && is_register_or_condition(k) && k.code != OP_IX && k.code != OP_IY &&
           has_operand_text(k.code);
}

/*
 * INCLUDE's string names a tokenised file, which the assembler cannot read:
 * a file that the run converts is included as its source, under the name it
 * is written under, which is safe.  Any other is written as it stands, and
 * named; one that holds a control byte, a line feed among them, cannot be
 * written in a line of source, and is shown in an .error line.  Bytes from
 * 0x80 are a name's own, as a UTF-8 name's are.
 */
std::string included(line &l, std::string_view name) {
    const std::string *written = l.symbols.includes != nullptr
                                     ? included_file(*l.symbols.includes, std::string(name))
                                     : nullptr;
    if (written != nullptr)
        return quoted(*written);
    for (unsigned char c : name)
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            refuse(l, "INCLUDE names ", shown(quoted(name)), ", which holds ", hex_byte(c),
                   ": no line of source can hold it as it stands");
            return quoted(name);
        }
    warn(l, "INCLUDE names ", shown(quoted(name)),
         ", a file that this run does not convert: written as it stands; ", INCLUDE_ADVICE);
    return quoted(name);
}

void append_operand(line &l, token_span items, value_field f, line_text &out) {
    bool string = items.size() == 1 && items[0].kind == token_kind::string;
    if (string && is_data_string_directive(l.mnemonic))
        append_data_string(string_chars(l, items[0]), out);
    else if (string && l.mnemonic == MN_INCLUDE)
        out += included(l, string_chars(l, items[0]));
    else if (items.empty())
        warn(l, "an operand is empty: written as it stands");
    else if (is_plain_register(items))
        out += operand_view(items[0].code);
    else
        append_expression(l, items, f, out);
}

/*
 * SUB, AND, XOR, OR and CP take one operand, and A before it, XOR A,5, is
 * the same instruction: pasmo and GNU as refuse that form, and z80asm reads
 * it as XOR A, so the A goes.
 */
void drop_a_before_operand(const line &l, operand_list &operands) {
    const unsigned m = l.mnemonic;
    const bool one_operand = m == MN_SUB || (m >= MN_AND && m <= MN_CP);
    if (one_operand && operands.size() == 2 && operands[0].size() == 1 &&
        is_operand(operands[0][0], OP_A))
        operands.erase(operands.begin());
}

/*
 * ADD, ADC and SBC of one operand, ADD 5, add it to A, as ADD A,5 does:
 * pasmo and GNU as refuse the one operand, and z80asm ADC B, so the A is
 * written.  One that is no instruction, ADD HL, is named as such.
 */
bool needs_a_before_operand(const line &l, const operand_list &operands) {
    const unsigned m = l.mnemonic;
    return (m == MN_ADD || m == MN_ADC || m == MN_SBC) && operands.size() == 1 &&
           !is_no_instruction(*l.symbols.facts, l.number);
}

} // namespace

void split_operands(token_span items, operand_list &operands) {
    operands.clear();
    if (items.empty())
        return;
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
}

const char INCLUDE_ADVICE[] = "convert the files together with -d DIR";

bool is_data_string_directive(unsigned mnemonic) {
    return mnemonic == MN_DB || mnemonic == MN_DEFB || mnemonic == MN_DM || mnemonic == MN_DEFM;
}

bool is_data_directive(unsigned mnemonic) {
    return is_data_string_directive(mnemonic) || mnemonic == MN_DW || mnemonic == MN_DEFW;
}

leaf_writer leaves(line &l) {
    return leaf_writer{write_leaf_of_line, &l};
}

void append_as_they_stand(line &l, token_span items, line_text &out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        binary_op op;
        if (binary_op_of(items[i], &op)) {
            const char *spelling = spelling_of(l.t, op);
            if (spelling == nullptr)
                refuse(l, l.t.name, " has no working MOD");
            out += spelling != nullptr ? spelling : " MOD ";
        } else if (items[i].kind == token_kind::operator_char) {
            out += operator_char(items[i].code);
        } else {
            write_leaf(l, items[i], out);
        }
    }
}

void append_operands(line &l, token_span items, line_text &out, std::size_t first) {
    operand_list &operands = l.scratch.operands;
    split_operands(items, operands);
    if ((l.mnemonic == MN_DS || l.mnemonic == MN_DEFS) && operands.size() > 2)
        refuse(l, mnemonic_view(l.mnemonic), " takes a size and at most the byte to fill it with");
    drop_a_before_operand(l, operands);
    if (needs_a_before_operand(l, operands))
        out += "A,";
    check_here_in_items(l, operands);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0)
            out += ',';
        append_operand(l, operands[i], field_of(l, operands, first + i), out);
    }
}
