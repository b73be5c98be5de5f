#ifndef QM2TXT_MESSAGES_MESSAGES_H
#define QM2TXT_MESSAGES_MESSAGES_H

/*
 * The programs' messages, the one list of them: the programs, the loader, the
 * web entry (and through it the page and the npm package) and the tests all
 * take the texts from here.  It knows nothing of the format or the listing.
 */

#include <cstddef>
#include <initializer_list>
#include <string>

enum class message {
    syntax_error,
    cannot_open_file,
    not_qelmar2_file,
    cannot_read_file,
    cannot_write_output,
    unknown_assembler,
    names_meet,
    cannot_make_folder,
    cannot_write_file,
    is_a_folder,
    skipped,
    left_from_earlier_run,
    no_assembler,
    unknown_assembler_named,
    unknown_option,
    folder_missing,
    files_missing,
    folder_given_twice,
    more_than_one_file,
    nothing_to_verify,
    native_only,
    code_to_terminal,
};
constexpr std::size_t MESSAGE_COUNT = 22;

const char *message_text(message m);

/* The message's text with each %s in turn replaced by the next of the words. */
std::string message_with(message m, std::initializer_list<std::string> words);

/* The message's name in the code, as "not_qelmar2_file", for front ends that look it up. */
const char *message_name(message m);

/* qm2txt's usage line, without its newline; qm2asm's is made from its targets. */
extern const char QM2TXT_USAGE[];

#endif
