/*
 * Keeps the fixed message texts in a table indexed by the message enumeration, and turns a
 * listing's status into one of those messages.
 */
#include "listing/messages.h"

#include <iterator>

namespace {

/* Indexed by message. */
const char *const message_texts[] = {
    "syntax error",     "cannot open file",    "not a qelmar2 file",
    "cannot read file", "cannot write output", "unknown assembler",
};
static_assert(std::size(message_texts) == MESSAGE_COUNT, "one text per message");

} // namespace

const char QM2TXT_USAGE[] = "usage: qm2txt <file>";
const char QM2ASM_USAGE[] = "usage: qm2asm pasmo|z80asm|gnu-as [file]";

const char *message_text(message m) {
    return message_texts[static_cast<std::size_t>(m)];
}

// Every status but not_qelmar2 gives cannot_write_output, listed included, so ask only after a
// listing that failed.
message message_for(list_status status) {
    return status == list_status::not_qelmar2 ? message::not_qelmar2_file
                                              : message::cannot_write_output;
}
