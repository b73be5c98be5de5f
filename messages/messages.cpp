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
};
static_assert(std::size(messages) == MESSAGE_COUNT, "one entry per message");

} // namespace

const char QM2TXT_USAGE[] = "usage: qm2txt <file>";

const char *message_text(message m) {
    return messages[static_cast<std::size_t>(m)].text;
}

const char *message_name(message m) {
    return messages[static_cast<std::size_t>(m)].name;
}
