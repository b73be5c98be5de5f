#ifndef QM2TXT_LISTING_MESSAGES_H
#define QM2TXT_LISTING_MESSAGES_H

/*
 * The programs' messages, the one list of them: the programs, the web entry
 * (and through it the page and the npm package) and the tests all take the
 * texts from here.
 */

#include <cstddef>

#include "listing/listing.h"

enum class message {
    syntax_error,
    cannot_open_file,
    not_qelmar2_file,
    cannot_read_file,
    cannot_write_output,
    unknown_assembler,
};
constexpr std::size_t MESSAGE_COUNT = 6;

const char *message_text(message m);

/* The message that reports a listing that did not end as listed. */
message message_for(list_status status);

/* The usage lines, without their newline. */
extern const char QM2TXT_USAGE[];
extern const char QM2ASM_USAGE[];

#endif
