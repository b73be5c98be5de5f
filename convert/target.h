#ifndef QM2TXT_CONVERT_TARGET_H
#define QM2TXT_CONVERT_TARGET_H

/*
 * What each assembler that qm2asm writes for takes, as measured with Debian
 * 12's pasmo 0.5.3, z80asm 1.8 and GNU as 2.40 for the Z80: how it spells and
 * binds the file's operators, which mnemonics and names it lacks or reserves.
 * docs/assemblers.md gives the measured lines behind each entry.
 */

#include <cstddef>

/* The binary operators of an expression, as the file stores them. */
enum class binary_op { plus, minus, times, divide, caret, word_and, word_xor, word_or, word_mod };
constexpr std::size_t BINARY_OP_COUNT = 9;

/*
 * One assembler that qm2asm writes for.  Every fact that differs between
 * assemblers is a field here, named for what it does; the code that writes
 * for all of them never names one.
 */
struct target {
    /* The name on qm2asm's command line, and the assembler's own, as the page's menu shows it. */
    const char *name;
    const char *title;
    /* How each operator is written, and how tightly the assembler binds it (higher first). */
    const char *spelling[BINARY_OP_COUNT];
    int binding[BINARY_OP_COUNT];
    /* The binding of "&", for MOD by a power of two written as a mask; 0 where MOD works. */
    int mask_binding;
    /* The shift CB 30 to CB 37, which the file's tables lack and list as "???", and the option
     * without which the assembler refuses it (nullptr where it needs none). */
    const char *shift;
    const char *shift_option;
    /* Whether the assembler takes DM, and GLOBAL: DM is written DEFM, GLOBAL as a comment. */
    bool has_dm;
    bool has_global;
    /* An operand that starts with "(" reads as memory, so (1+2)*3 is written +(1+2)*3. */
    bool paren_first_is_memory;
    /* A leading minus negates the whole sum after it, so -x is written 0-x. */
    bool minus_negates_the_rest;
    /* (IX-a+b) means IX-(a+b), so an index of several terms is written as one displacement. */
    bool index_minus_groups_the_rest;
    /* $ in a data item after the first is that item's address, not the statement's. */
    bool here_is_the_items_address;
    /* $ may only be added to a value, or taken from $: not negated, multiplied or divided. */
    bool here_only_added;
    /* A division or MOD by a symbol defined later in the file divides by 0. */
    bool divides_by_later_symbols_as_zero;
    /* JR and DJNZ reach only a label or $: an address that an EQU or a number gives is refused. */
    bool relative_jumps_to_labels_only;
    /* The characters that may start a name, and those that may follow. */
    const char *name_first;
    const char *name_rest;
    /* The words that a name may not be, compared without regard to case; nullptr ends them. */
    const char *const *reserved;
};

/* Every target, in the order of the usage line. */
constexpr std::size_t TARGET_COUNT = 3;
extern const target targets[TARGET_COUNT];

/* The target of the given name, or nullptr. */
const target *find_target(const char *name);

/* Whether the target, one of the table's, reserves the word, compared without regard to case. */
bool is_reserved(const target &t, const char *word);

/* qm2asm's usage line, without its newline: "usage: qm2asm pasmo|...|gnu-as [file | -d DIR
 * FILE...]". */
const char *qm2asm_usage();

/* What qm2asm --help writes: the usage line, the two forms, the assemblers and the statuses. */
const char *qm2asm_help();

#endif
