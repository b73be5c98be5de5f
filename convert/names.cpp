#include "convert/names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "convert/texts.h"
#include "convert/values.h"

namespace {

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
    warn(l, "symbol ", static_cast<long long>(index),
         (has_entry ? " has no name in the file" : " has no entry in the file's symbol table"),
         ": written as ", number);
    return number;
}

/* The symbol's written name, saying what the target makes of its stored one. */
std::string written_symbol_name(line &l, unsigned index) {
    std::string name = stored_name(l.image, index);
    if (name.empty())
        return unnamed_symbol(l, index);
    if (is_cut_short(l.image, index, name))
        warn(l, "the name of symbol ", static_cast<long long>(index),
             " is cut short by the end of the file: ", shown(name), " is as far as it goes");
    std::string written = written_name(l.t, name);
    if (!can_name(l.t, name))
        warn(l, "the name \"", shown(name), "\" cannot be written for ", l.t.name, ": written as ",
             written);
    else if (written != name)
        warn(l, name, " is a reserved word in ", l.t.name, ": written as ", written);
    return written;
}

/* The longest name written is a renamed one: "QM" and each byte of the stored name in hex. */
static_assert(2 + 2 * SYMBOL_NAME_SIZE <= sizeof written_names::name{}.text,
              "every written name fits the table");

/* Works out the symbol's written name into the table, and keeps what is said of it apart. */
void fill_written_name(line &l, unsigned index, written_names::name &w) {
    line_messages messages;
    line alone{l.image, l.t, messages, l.scratch, l.symbols, l.at, l.number, 0, l.mnemonic};
    const std::string text = written_symbol_name(alone, index);
    w.length = static_cast<unsigned char>(std::min(text.size(), sizeof w.text));
    std::memcpy(w.text, text.data(), w.length);
    w.has_messages = !messages.records.empty();
    if (w.has_messages)
        l.scratch.names.messages.emplace(index, findings_of(messages));
    const std::vector<symbol_fact> &facts = l.symbols.facts->symbols;
    w.undefined = l.symbols.facts->complete && index < facts.size() &&
                  facts[index].defined_at == NEVER_DEFINED;
}

/*
 * A symbol that no record of the run defines is refused by the assemblers,
 * but for GLOBAL, which may name one outside; a line after END, or of a file
 * that the run does not reach, is not read.  It is a warning, not an error:
 * the run may lack the file that defines it.
 */
void say_undefined(line &l, const written_names::name &w) {
    if (l.mnemonic == MN_GLOBAL || !fact_of(l).in_run)
        return;
    warn(l, std::string_view(w.text, w.length),
         " is defined by no line of the run, so that the assembler will not find it");
}

} // namespace

std::string defined_name(const source_image &image, const target &t, unsigned index) {
    const std::string name = stored_name(image, index);
    return name.empty() ? unnamed_text(index) : written_name(t, name);
}

void append_symbol_text(line &l, unsigned index, line_text &out) {
    std::vector<written_names::name> &written = l.scratch.names.names;
    if (index >= written.size())
        written.resize(std::max<std::size_t>(index + 1, 2 * written.size()));
    written_names::name &w = written[index];
    if (w.length == 0)
        fill_written_name(l, index, w);
    if (w.has_messages)
        for (const finding &f : l.scratch.names.messages.at(index))
            say(l, f.error ? diagnostic_kind::error : diagnostic_kind::warning, f.text);
    if (w.undefined)
        say_undefined(l, w);
    out += std::string_view(w.text, w.length);
}
