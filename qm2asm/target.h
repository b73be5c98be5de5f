#ifndef QM2TXT_QM2ASM_TARGET_H
#define QM2TXT_QM2ASM_TARGET_H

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

struct target {
    const char *name;
    /* How each operator is written, and how tightly the assembler binds it (higher first). */
    const char *spelling[BINARY_OP_COUNT];
    int binding[BINARY_OP_COUNT];
    /* The binding of "&", for MOD by a power of two written as a mask; 0 where MOD works. */
    int mask_binding;
    /* The shift CB 30 to CB 37, which the file's tables lack and list as "???". */
    const char *shift;
    bool has_dm;
    bool has_global;
    /*
     * pasmo's quirks: an operand that starts with "(" reads as memory, a
     * leading minus negates the whole sum after it, and (IX-a+b) means IX-(a+b).
     */
    bool pasmo_operands;
    /* The characters that may start a name, and those that may follow. */
    const char *name_first;
    const char *name_rest;
    const char *const *reserved;
};

/* The target of the given name, or nullptr. */
const target *find_target(const char *name);

/* Whether the target reserves the word, compared without regard to case. */
bool is_reserved(const target &t, const char *word);

#endif
