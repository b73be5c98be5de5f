/*
 * Holds each message's name and text in one table indexed by the enumeration, so a lookup is a
 * plain array access without a range check. Some texts are templates: message_text returns them
 * with their %s still in place, and message_with starts from that text and fills them in.
 */
#include "messages/messages.h"

#include <iterator>

namespace {

struct message_entry {
    const char *name;
    const char *text;
};

/* Indexed by message. */
const message_entry messages[] = {
    {"syntax_error", "syntax error"},
    {"cannot_open_file", "cannot open file"},
    {"not_qelmar2_file", "not a qelmar2 file"},
    {"cannot_read_file", "cannot read file"},
    {"cannot_write_output", "cannot write output"},
    {"unknown_assembler", "unknown assembler"},
    {"names_meet", "another file of the run is written under the same name"},
    {"cannot_make_folder", "cannot make the folder"},
    {"cannot_write_file", "cannot write file"},
    {"is_a_folder", "is a folder"},
    {"skipped", "skipped"},
    {"left_from_earlier_run", "left as an earlier run wrote it: %s"},
    {"no_assembler", "name the assembler: %s"},
    {"unknown_assembler_named", "unknown assembler \"%s\"; choose %s"},
    {"unknown_option", "unknown option \"%s\""},
    {"folder_missing", "-d needs a folder: -d DIR FILE..."},
    {"files_missing", "-d %s names no FILE to convert"},
    {"folder_given_twice", "-d is given twice"},
    {"more_than_one_file", "more than one FILE: convert them into a folder with -d DIR"},
    {"nothing_to_verify", "--verify checks an assembler's code: %s writes the code itself"},
    {"native_only", "%s is the native qm2asm's alone"},
    {"code_to_terminal",
     "the code is not written to a terminal: redirect it to a file, or give -d DIR"},
};
// This catches a wrong count but not a wrong order: an entry must stand at its enumerator's
// position, or messages get each other's texts.
static_assert(std::size(messages) == MESSAGE_COUNT, "one entry per message");

} // namespace

const char QM2TXT_USAGE[] = "usage: qm2txt <file>";

const char *message_text(message m) {
    return messages[static_cast<std::size_t>(m)].text;
}

const char *message_name(message m) {
    return messages[static_cast<std::size_t>(m)].name;
}

std::string message_with(message m, std::initializer_list<std::string> words) {
    std::string text = message_text(m);
    std::size_t at = 0;
    for (const std::string &word : words) {
        // A word with no %s left for it is dropped, and a %s with no word left stays in the text.
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, word);
        // The search goes on behind the inserted word, so a %s inside a word, such as an argument
        // from the command line, is not filled by the next one.
        at += word.size();
    }
    return text;
}
