#ifndef QM2TXT_CONVERT_TARGET_H
#define QM2TXT_CONVERT_TARGET_H

/*
 * What each assembler that qm2asm writes for takes, as measured with Debian
 * 12's pasmo 0.5.3, z80asm 1.8 and GNU as 2.40 for the Z80: how it spells and
 * binds the file's operators, which mnemonics and names it lacks or reserves.
 * docs/assemblers.md gives the measured lines behind each entry.
 */

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

/* The binary operators of an expression, as the file stores them. */
enum class binary_op { plus, minus, times, divide, caret, word_and, word_xor, word_or, word_mod };
constexpr std::size_t BINARY_OP_COUNT = 9;

/*
 * How the assembler writes one operator (nullptr where it has no working
 * spelling of it), and how tightly it binds it: higher first.
 */
struct operator_row {
    binary_op op;
    const char *spelling;
    int binding;
};

/*
 * One assembler that qm2asm writes for.  Every fact that differs between
 * assemblers is a field here, named for what it does; the code that writes
 * for all of them never names one.  The table fills an entry field by field,
 * then make_target() derives what the conversion looks up.
 */
struct target {
    /* The name on qm2asm's command line, and the assembler's own, as the page's menu shows it. */
    const char *name = nullptr;
    const char *title = nullptr;
    /* The Debian package that holds the assembler. */
    const char *package = nullptr;
    /*
     * The shell commands that assemble a source to its code, as the README
     * gives them: $1 is the source, $2 the code written, $3 the address of the
     * code's ORG.
     */
    const char *assemble = nullptr;
    /* Every binary operator, once each. */
    std::vector<operator_row> operators;
    /* The shift CB 30 to CB 37, which the file's tables lack and list as "???", and the option
     * without which the assembler refuses it (nullptr where it needs none). */
    const char *shift = nullptr;
    const char *shift_option = nullptr;
    /*
     * The undocumented IN (C), ED 70, which reads the port into the flags
     * alone, as the assembler writes its operands (nullptr where it has no
     * spelling of it), and whether it takes the undocumented OUT (C),0, ED 71.
     */
    const char *in_to_flags = nullptr;
    bool has_out_zero = false;
    /* Whether the assembler takes DM, and GLOBAL: DM is written DEFM, GLOBAL as a comment. */
    bool has_dm = false;
    bool has_global = false;
    /* An operand that starts with "(" reads as memory, so (1+2)*3 is written +(1+2)*3. */
    bool paren_first_is_memory = false;
    /* A leading minus negates the whole sum after it, so -x is written 0-x. */
    bool minus_negates_the_rest = false;
    /* (IX-a+b) means IX-(a+b), so an index of several terms is written as one displacement. */
    bool index_minus_groups_the_rest = false;
    /*
     * The term after IX+ or IX- is read in 16 bits without a sign, and must
     * fit the displacement so: (IY-(0-40)) is refused, not read as (IY+40).
     */
    bool index_term_without_sign = false;
    /* JR and DJNZ read a target in parentheses as a whole as memory, and refuse it: JR ($). */
    bool jump_in_parentheses_is_memory = false;
    /* $ in a data item after the first is that item's address, not the statement's. */
    bool here_is_the_items_address = false;
    /* $ may only be added to a value, or taken from $: not negated, multiplied or divided. */
    bool here_only_added = false;
    /*
     * A label may only stand in a sum, from left to right, of which one label
     * at most is left: L2-L1 is a number that a product takes, L*2, -L and
     * 5-L are refused.
     */
    bool labels_only_in_sums = false;
    /* A division or MOD divides in 16 bits without a sign; otherwise with one. */
    bool divides_without_sign = false;
    /* A division or MOD by a symbol defined later in the file divides by 0. */
    bool divides_by_later_symbols_as_zero = false;
    /* The operand of IM and of RST must have its value known where the line stands. */
    bool needs_mode_and_restart_known = false;
    /* JR and DJNZ reach only a label or $: an address that an EQU or a number gives is refused. */
    bool relative_jumps_to_labels_only = false;
    /* An EQU of a symbol defined later reads it as 0, so the EQU is written as its value. */
    bool equ_of_later_symbols_misread = false;
    /* DS of a label or such an EQU defined later is refused, so DS is written with its size. */
    bool space_of_later_symbols_refused = false;
    /*
     * DS whose size names a symbol defined later takes only numbers for its
     * fill: DS L2-L1,K is refused, so DS is written with its size.
     */
    bool fill_of_later_space_refused = false;
    /*
     * DS's size must be known where the line stands on the first pass: one
     * that rests on labels after it, which the run's addresses leave open, is
     * an error.
     */
    bool space_sized_where_it_stands = false;
    /* ORG forward leaves no gap: the bytes after it follow the earlier ones, so it is DS. */
    bool org_gap_left_out = false;
    /* An ORG that moves back is refused. */
    bool org_backwards_refused = false;
    /* The characters that may start a name, and those that may follow. */
    const char *name_first = nullptr;
    const char *name_rest = nullptr;
    /* The words that a name may not be, compared without regard to case; nullptr ends them. */
    const char *const *reserved = nullptr;

    /* Made by make_target() from the fields above; read through the functions below. */
    const char *spelling_by_op[BINARY_OP_COUNT] = {};
    int binding_by_op[BINARY_OP_COUNT] = {};
    std::unordered_set<std::string> reserved_upper;
};

/* The entry, with its operators indexed and its reserved words in upper case. */
target make_target(target t);

/* Every target, in the order of the usage line. */
const std::vector<target> &targets();

/* The target of the given name, or nullptr. */
const target *find_target(const char *name);

/* How the target writes the operator, or nullptr where it has no working spelling of it. */
inline const char *spelling_of(const target &t, binary_op op) {
    return t.spelling_by_op[static_cast<std::size_t>(op)];
}

/* How tightly the target binds the operator, higher first. */
inline int binding_of(const target &t, binary_op op) {
    return t.binding_by_op[static_cast<std::size_t>(op)];
}

/* Each operator's binding, indexed by binary_op, as the expression parser takes them. */
inline const int *bindings_of(const target &t) {
    return t.binding_by_op;
}

/* Whether the target reserves the word, compared without regard to case. */
bool is_reserved(const target &t, const char *word);

/*
 * The titles of the targets of which the fact holds (or, with false, does
 * not), as "A", "A and B" or "A, B and C", in the table's order; how many
 * there are, for the verb that follows.
 */
std::string titles_where(bool target::*fact, bool holds = true);
std::size_t count_where(bool target::*fact, bool holds = true);

/*
 * The form that writes the program's code itself, from the Z80 assembly of
 * its run, beside the targets' forms that write source.
 */
struct code_form {
    const char *name;
    const char *title;
};
inline constexpr code_form CODE_FORM = {"bin", "Z80 code"};

/* qm2asm's usage line, without its newline: "usage: qm2asm pasmo|...|gnu-as|bin [--verify]
 * [file | -d DIR FILE...]". */
const char *qm2asm_usage();

/* What qm2asm --help writes: the usage line, the two forms, the assemblers and the statuses. */
const char *qm2asm_help();

/*
 * What qm2asm --list-targets writes: a line for each target, then one for the
 * code form, its fields apart by tabs, the last "source" or "code".
 */
const char *qm2asm_target_list();

#endif
