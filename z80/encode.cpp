/*
 * Turns a statement whose operands are already worked out into bytes. For an instruction, the
 * table row picked by the operand kinds gives the opcode; operands are then merged into its last
 * byte or appended after it, each checked against its own bounds. Data directives append to the
 * caller's vector and roll it back on an error. Sizes can be asked for separately, without
 * encoding anything.
 */
#include "z80/encode.h"

#include "format/tokens.h"

bool fits_word(long v) {
    return v >= -0x8000 && v <= 0xFFFF;
}

/* A byte takes 0 to 255, and -128 to -1 as 16 bits read them. */
bool fits_byte(long v) {
    // -1 becomes $FFFF and passes, as does 65408 ($FF80), which reads as -128; 256 fails. The word
    // test stops $10005 from passing as 5 once its high bits are masked off.
    unsigned long v16 = static_cast<unsigned long>(v) & 0xFFFF;
    return fits_word(v) && (v16 <= 0xFF || v16 >= 0xFF80);
}

namespace {

/* The 16-bit value read with a sign: $FFFB is -5. */
long signed_16(long v) {
    long v16 = v & 0xFFFF;
    return v16 >= 0x8000 ? v16 - 0x10000 : v16;
}

bool in_jump_range(long d) {
    return d >= -128 && d <= 127;
}

} // namespace

// The word test must come as well, since signed_16 drops the higher bits and would read $10005 as
// 5.
bool fits_displacement(long v) {
    return fits_word(v) && in_jump_range(signed_16(v));
}

std::size_t instruction_size(unsigned mnemonic, operand_kind first, operand_kind second) {
    const instruction_row *row = find_row(mnemonic, first, second);
    return row != nullptr ? row_size(*row) : 0;
}

namespace {

using K = operand_kind;
using P = operand_place;

/* The number that a register, a pair or a condition stands for in its field. */
unsigned field_of(K kind, P place) {
    // C can arrive as the condition's token even where a register stands; as a register its number
    // is 1, as a condition 3.
    if (place == P::r8 && kind == K::cond_c)
        return 1;
    // A is 7, and the others count from B as 0, so this leans on the order of operand_kind from
    // reg_b.
    if (place == P::r8)
        return kind == K::reg_a ? 7 : static_cast<unsigned>(kind) - static_cast<unsigned>(K::reg_b);
    if (kind == K::cond_c || (kind == K::reg_c && (place == P::cond || place == P::cond_jr)))
        return 3;
    if (place == P::cond || place == P::cond_jr)
        return static_cast<unsigned>(kind) - static_cast<unsigned>(K::cond_nz);
    if (kind == K::pair_bc || kind == K::pair_de)
        return kind == K::pair_bc ? 0 : 1;
    if (kind == K::pair_sp || kind == K::pair_af)
        return 3;
    return 2; /* HL, IX or IY in the third place of a pair's field */
}

bool is_field(P place) {
    // A range test, so it depends on the order of operand_place.
    return place >= P::r8 && place <= P::cond_jr;
}

/* The code taking shape: the opcode's bytes, then the operands' bytes. */
struct code {
    unsigned char bytes[MAX_INSTRUCTION_BYTES];
    std::size_t size;
    unsigned long last_opcode; /* changed by the fields, the mode and the restart */
    encode_error error;
};

// Only the first error is kept, so a later operand cannot hide the one reported for an earlier
// operand.
void fail(code &c, encode_error e) {
    if (c.error == encode_error::none)
        c.error = e;
}

// There is no bounds check here: the table's rows must not exceed MAX_INSTRUCTION_BYTES.
void put(code &c, long v) {
    c.bytes[c.size++] = static_cast<unsigned char>(v & 0xFF);
}

constexpr unsigned char MODE_OPCODES[] = {0x46, 0x56, 0x5E};

/* The operand's part of the last opcode byte: a field, a bit, a mode or a restart. */
void take_into_opcode(code &c, const operand &o, const operand_rule &rule) {
    // Masking can bring a value past 16 bits into range, $10003 to 3 for example, so each numeric
    // case below tests fits_word on the unmasked value too.
    long v = o.value & 0xFFFF;
    if (is_field(rule.place) && rule.place != P::bit) {
        // LD D,(HL) starts from $46 and ORs in 2 << 3, giving $56.
        c.last_opcode |= field_of(o.kind, rule.place) << rule.shift;
    } else if (rule.place == P::bit) {
        if (!fits_word(o.value) || v > 7)
            return fail(c, encode_error::bad_bit);
        // BIT 3,(HL) has $46 as its last byte; 3 << 3 is $18, giving $5E.
        c.last_opcode |= static_cast<unsigned long>(v) << rule.shift;
    } else if (rule.place == P::mode) {
        if (!fits_word(o.value) || v > 2)
            return fail(c, encode_error::bad_mode);
        // The mode replaces the byte instead of being ORed in, as the three opcodes are not one
        // field at a shift.
        c.last_opcode = MODE_OPCODES[v];
    } else if (rule.place == P::restart) {
        if (!fits_word(o.value) || v > 0x38 || v % 8 != 0)
            return fail(c, encode_error::bad_restart);
        // The restart address already sits in bits 3 to 5: RST $28 is $C7 | $28 = $EF.
        c.last_opcode |= static_cast<unsigned long>(v);
    } else if (rule.place == P::zero && (!fits_word(o.value) || v != 0)) {
        fail(c, encode_error::not_zero);
    }
}

/* The operand's own bytes after the opcode, checked against their bounds. */
void put_value(code &c, const operand &o, P place, long next) {
    // Places whose operand lives wholly in the opcode fall to the default and add no byte.
    switch (place) {
    case P::index_ix:
    case P::index_iy:
        if (!fits_displacement(o.value))
            return fail(c, encode_error::displacement_range);
        return put(c, o.value);
    case P::byte:
    case P::port:
        if (!fits_byte(o.value))
            return fail(c, encode_error::byte_range);
        return put(c, o.value);
    case P::word:
    case P::at_word:
        if (!fits_word(o.value))
            return fail(c, encode_error::word_range);
        // Low byte first: $1234 is laid down as 34 12.
        put(c, o.value);
        return put(c, (o.value & 0xFFFF) >> 8);
    case P::relative:
        if (!fits_word(o.value))
            return fail(c, encode_error::word_range);
        // The distance counts from the following instruction: a JR at $8000 to itself has next =
        // $8002, so the distance is -2 and the byte FE.
        if (!in_jump_range((o.value & 0xFFFF) - next))
            return fail(c, encode_error::jump_range);
        return put(c, (o.value & 0xFFFF) - next);
    default:
        return;
    }
}

bool is_index(P place) {
    return place == P::index_ix || place == P::index_iy;
}

} // namespace

encoding encode_instruction(unsigned mnemonic, const operand &first, const operand &second,
                            long address) {
    encoding out{};
    accumulator read = accumulator::as_written;
    const instruction_row *row = find_row(mnemonic, first.kind, second.kind, &read);
    if (row == nullptr) {
        out.error = encode_error::no_such_instruction;
        return out;
    }
    const operand implied{K::reg_a, 0}, nothing{K::none, 0};
    // Puts the operands in the row's order. ADD B matched ADD A,B, so A is supplied first and B
    // moves second; SUB A,B matched SUB B, so B moves first and nothing follows.
    const operand &o1 = read == accumulator::added     ? implied
                        : read == accumulator::dropped ? second
                                                       : first;
    const operand &o2 = read == accumulator::added     ? first
                        : read == accumulator::dropped ? nothing
                                                       : second;

    code c{};
    const std::size_t count = opcode_count(*row);
    // The last opcode byte is held back, as the operands may still change it; only the prefixes
    // before it go out at once.
    c.last_opcode = row->opcode & 0xFF;
    take_into_opcode(c, o1, row->first);
    take_into_opcode(c, o2, row->second);
    // For $DDCB46 this puts DD, then CB; a one-byte opcode puts nothing here.
    for (std::size_t k = count; k-- > 1;)
        put(c, static_cast<long>(row->opcode >> (8 * k)));
    const bool index_first = is_index(row->first.place);
    // The indexed operand is the first in RLC (IX+d) but the second in BIT b,(IX+d).
    const operand &index = index_first ? o1 : o2;
    const bool indexed = index_first || is_index(row->second.place);
    /* DD CB d op: the displacement before the last opcode byte. */
    if (indexed && count == 3)
        put_value(c, index, P::index_ix, 0);
    put(c, static_cast<long>(c.last_opcode));
    const long next = address + static_cast<long>(row_size(*row));
    if (!(indexed && count == 3)) {
        // Operand order is byte order: LD (IX+d),n gives DD 36 d n. Three-byte opcodes skip this,
        // as their displacement is already out and their other operand, if there is one, is a bit
        // number.
        put_value(c, o1, row->first.place, next);
        put_value(c, o2, row->second.place, next);
    }
    out.error = c.error;
    // On an error the caller gets a size of 0 and zeroed bytes, not a partial code.
    if (c.error == encode_error::none) {
        for (std::size_t k = 0; k < c.size; ++k)
            out.bytes[k] = c.bytes[k];
        out.size = c.size;
    }
    return out;
}

namespace {

bool is_space(unsigned mnemonic) {
    return mnemonic == MN_DS || mnemonic == MN_DEFS;
}

bool is_words(unsigned mnemonic) {
    return mnemonic == MN_DW || mnemonic == MN_DEFW;
}

/*
 * DS takes its size and, if it is given, the byte it fills with, where a
 * string of one character is its code, as in DW.
 */
encode_error space(const data_item *items, std::size_t count, std::vector<unsigned char> &out) {
    if (count == 0 || count > 2 || items[0].is_string)
        return encode_error::no_such_instruction;
    if (count == 2 && items[1].is_string && items[1].length != 1)
        return encode_error::string_as_value;
    // A size is a count, so negative values are refused here although fits_word would take them.
    if (items[0].value < 0 || items[0].value > 0xFFFF)
        return encode_error::word_range;
    const long fill = count < 2 ? 0 : items[1].is_string ? items[1].text[0] : items[1].value;
    if (!fits_byte(fill))
        return encode_error::byte_range;
    out.insert(out.end(), static_cast<std::size_t>(items[0].value),
               static_cast<unsigned char>(fill & 0xFF));
    return encode_error::none;
}

/* A value of DW, where a string of one character is its code. */
encode_error word_item(const data_item &item, std::vector<unsigned char> &out) {
    if (item.is_string && item.length != 1)
        return encode_error::string_as_value;
    const long v = item.is_string ? item.text[0] : item.value;
    if (!fits_word(v))
        return encode_error::word_range;
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v & 0xFFFF) >> 8));
    return encode_error::none;
}

/* An item of DB or DM: a string's characters, or one byte. */
encode_error byte_item(const data_item &item, std::vector<unsigned char> &out) {
    if (item.is_string) {
        // An empty string adds no bytes and is no error.
        out.insert(out.end(), item.text, item.text + item.length);
        return encode_error::none;
    }
    if (!fits_byte(item.value))
        return encode_error::byte_range;
    out.push_back(static_cast<unsigned char>(item.value & 0xFF));
    return encode_error::none;
}

} // namespace

bool is_data_statement(unsigned mnemonic) {
    return mnemonic == MN_DB || mnemonic == MN_DEFB || mnemonic == MN_DM || mnemonic == MN_DEFM ||
           is_words(mnemonic) || is_space(mnemonic);
}

bool data_size(unsigned mnemonic, const data_item *items, std::size_t count, std::size_t *size) {
    *size = 0;
    if (is_space(mnemonic)) {
        if (count == 0 || items[0].is_string || items[0].value < 0 || items[0].value > 0xFFFF)
            return false;
        *size = static_cast<std::size_t>(items[0].value);
        return true;
    }
    // DW counts two bytes for every item, even a string that encode_data will refuse; DB "ABC",5
    // counts 3 + 1 = 4.
    for (std::size_t k = 0; k < count; ++k)
        *size += is_words(mnemonic) ? 2 : items[k].is_string ? items[k].length : 1;
    return true;
}

encode_error encode_data(unsigned mnemonic, const data_item *items, std::size_t count,
                         std::vector<unsigned char> &out) {
    // Remembered so that a failure drops only this statement's bytes: in DB 1,2,300 the first two
    // are appended, then removed when 300 fails.
    const std::size_t start = out.size();
    encode_error e = count == 0 ? encode_error::no_such_instruction : encode_error::none;
    if (is_space(mnemonic) && e == encode_error::none)
        e = space(items, count, out);
    for (std::size_t k = 0; k < count && e == encode_error::none && !is_space(mnemonic); ++k)
        e = is_words(mnemonic) ? word_item(items[k], out) : byte_item(items[k], out);
    if (e != encode_error::none)
        out.resize(start);
    return e;
}
