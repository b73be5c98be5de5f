/*
 * Maps message values to the wording the tests expect, and keeps the two usage lines beside that
 * table as plain strings. text_of searches the table from the top and returns the wording as
 * written, so a %s in it is still to be filled in by the caller.
 */
#ifndef QM2TXT_TESTS_EXPECTED_TEXTS_H
#define QM2TXT_TESTS_EXPECTED_TEXTS_H

/*
 * What the programs say, spelled out here by hand, apart from the code's own
 * list, so that a wrong text there fails the tests.  The test scripts and the
 * web tests read this table too, through print_messages.
 */

#include <string>

#include "messages/messages.h"

namespace fx {

// The name repeats the enumerator's spelling as text, since C++ cannot print it from the value;
// the two must be changed together.
struct expected_text {
    const char *name;
    message m;
    const char *text;
};

inline const expected_text EXPECTED_MESSAGES[] = {
    {"syntax_error", message::syntax_error, "syntax error"},
    {"cannot_open_file", message::cannot_open_file, "cannot open file"},
    {"not_qelmar2_file", message::not_qelmar2_file, "not a qelmar2 file"},
    {"cannot_read_file", message::cannot_read_file, "cannot read file"},
    {"cannot_write_output", message::cannot_write_output, "cannot write output"},
    {"unknown_assembler", message::unknown_assembler, "unknown assembler"},
    {"names_meet", message::names_meet, "another file of the run is written under the same name"},
    {"cannot_make_folder", message::cannot_make_folder, "cannot make the folder"},
    {"cannot_write_file", message::cannot_write_file, "cannot write file"},
    {"is_a_folder", message::is_a_folder, "is a folder"},
    {"skipped", message::skipped, "skipped"},
    {"left_from_earlier_run", message::left_from_earlier_run,
     "left as an earlier run wrote it: %s"},
    {"no_assembler", message::no_assembler, "name the assembler: %s"},
    {"unknown_assembler_named", message::unknown_assembler_named,
     "unknown assembler \"%s\"; choose %s"},
    {"unknown_option", message::unknown_option, "unknown option \"%s\""},
    {"folder_missing", message::folder_missing, "-d needs a folder: -d DIR FILE..."},
    {"files_missing", message::files_missing, "-d %s names no FILE to convert"},
    {"folder_given_twice", message::folder_given_twice, "-d is given twice"},
    {"more_than_one_file", message::more_than_one_file,
     "more than one FILE: convert them into a folder with -d DIR"},
    {"nothing_to_verify", message::nothing_to_verify,
     "--verify checks an assembler's code: %s writes the code itself"},
    {"native_only", message::native_only, "%s is the native qm2asm's alone"},
    {"code_to_terminal", message::code_to_terminal,
     "the code is not written to a terminal: redirect it to a file, or give -d DIR"},
};
// Only the number of rows is compared, so a row added or dropped here alone stops the build, while
// giving each value its own row is left to whoever edits the table.
static_assert(sizeof EXPECTED_MESSAGES / sizeof EXPECTED_MESSAGES[0] == MESSAGE_COUNT,
              "every message");

// Neither usage line ends in a newline; code that expects a whole line adds it, as refusal does.
inline const char QM2TXT_USAGE_LINE[] = "usage: qm2txt <file>";
inline const char QM2ASM_USAGE_LINE[] =
    "usage: qm2asm pasmo|z80asm|gnu-as|bin [--verify] [file | -d DIR FILE...]";

/* The text that users see for the message. */
inline std::string text_of(message m) {
    for (const expected_text &e : EXPECTED_MESSAGES)
        if (e.m == m)
            return e.text;
    // A value without a row gives an empty text, so failure would then expect just the program's
    // prefix and a newline.
    return "";
}

} // namespace fx

#endif
