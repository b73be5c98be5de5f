/*
 * Turns an assembled run into one block of bytes that starts at the address of its first byte.
 * code_of_run assembles the files, names the error of each record up to the end, then lays the
 * records' bytes by address, which can add errors of its own. One error is enough to leave the
 * result without bytes, so callers get either the whole program or the list of what is wrong.
 */
#include "code/flat.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "convert/texts.h"
#include "format/tokens.h"
#include "z80/operands.h"

namespace {

using E = assembly_error;

// One past the last address, so an end can be compared with it directly.
constexpr long MEMORY_END = 0x10000;

/* Each error's text; where it has one, the symbol or the file's name follows its first part. */
struct error_text {
    const char *before;
    // Null marks a text that stands alone, without the record's symbol.
    const char *after;
};

// Indexed by the error's value, so the entries must keep the enumeration's order; the assertion
// below checks only their number.
const error_text error_texts[] = {
    {"", ""},
    {"no Z80 instruction takes these operands", nullptr},
    {"an operand is not a value", nullptr},
    {"", " is not defined in the run"},
    {"the value of ", " depends on itself"},
    {"the line's address is not known: an ORG or DS before it has no known value", nullptr},
    {"a division or MOD by 0", nullptr},
    {"a string of other than one character as a value", nullptr},
    {"a value past 16 bits", nullptr},
    {"a value that does not fit its byte", nullptr},
    {"a displacement outside -128 to 127", nullptr},
    {"a relative jump outside -128 to 127 bytes from the next instruction", nullptr},
    {"IM takes mode 0, 1 or 2 only", nullptr},
    {"RST takes only the addresses 0 to $38, by 8", nullptr},
    {"a bit number outside 0 to 7", nullptr},
    {"OUT (C) takes only 0", nullptr},
    {"EQU without a label", nullptr},
    {"", " is defined twice"},
    {"INCLUDE names \"", "\", which is not a file of the run"},
    {"INCLUDE names \"", "\", which is being included already"},
};
static_assert(std::size(error_texts) == static_cast<std::size_t>(E::include_cycle) + 1,
              "a text for each error of the assembly");

std::string hex_address(long address) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04lX", address & 0xFFFF);
    return text;
}

bool is_org(const program_file &file, const assembled_record &r) {
    statement_tokens s;
    read_statement(file.image, r.offset, s);
    return s.mnemonic == MN_ORG;
}

void name_error(program_code &code, const assembled_record &r, const std::string &text) {
    code.errors.push_back(code_line{r.file, r.line, diagnostic_kind::error, text});
    code.whole = false;
}

/* The ORG is named where the address after it is below its own. */
void check_org(program_code &code, const assembled_record *org, const assembled_record &next) {
    // An ORG's own address is where the code stood before it took effect. One at $8010 followed by
    // a line at $8000 is named; an equal address passes.
    if (org != nullptr && next.address < org->address)
        name_error(code, *org,
                   "ORG moves back from " + hex_address(org->address) + " to " +
                       hex_address(next.address));
}

/* Lays the records' bytes by address, which only ever grows once each ORG that moves back is named.
 */
void lay_out(program_code &code, const std::vector<program_file> &files) {
    bool started = false;
    const assembled_record *org = nullptr;
    for (const assembled_record &r : code.a.records) {
        // Skipping comes before `org` is touched, so an ORG waits for the next record that has a
        // known address.
        if (r.after_end || r.error != E::none || !r.address_known)
            continue;
        check_org(code, org, r);
        // Set before records without bytes are dropped, since an ORG lays none itself and would
        // otherwise be missed.
        org = is_org(files[r.file], r) ? &r : nullptr;
        if (r.size == 0)
            continue;
        // One byte at $FFFF ends exactly at the limit and passes; two bytes there do not.
        if (r.address + static_cast<long>(r.size) > MEMORY_END) {
            name_error(code, r, "the code passes the end of memory, $FFFF");
            continue;
        }
        if (!started)
            code.origin = r.address;
        started = true;
        // A record that starts below the end of what is laid is left out: resizing for it could
        // cut off earlier bytes, or its offset could be negative.
        if (r.address < code.origin + static_cast<long>(code.bytes.size()))
            continue;
        // Gaps are filled with zeros. With origin $8000 and 3 bytes laid, 2 bytes at $8010 make
        // the size 18, and offsets 3 to 15 hold 0.
        code.bytes.resize(
            static_cast<std::size_t>(r.address + static_cast<long>(r.size) - code.origin));
        std::copy(code.a.code.begin() + static_cast<long>(r.first),
                  code.a.code.begin() + static_cast<long>(r.first + r.size),
                  code.bytes.begin() + (r.address - code.origin));
    }
}

} // namespace

std::string assembly_error_text(const assembled_record &r) {
    const error_text &t = error_texts[static_cast<std::size_t>(r.error)];
    return t.after == nullptr ? t.before : t.before + shown(r.symbol) + t.after;
}

program_code code_of_run(const std::vector<program_file> &files, std::size_t main,
                         const include_finder &includes) {
    program_code code{assemble_run(files, main, includes), true, 0, {}, {}};
    // These errors come first in the list, so those found while laying out follow them whatever
    // their line.
    for (const assembled_record &r : code.a.records)
        if (!r.after_end && r.error != E::none)
            name_error(code, r, assembly_error_text(r));
    lay_out(code, files);
    if (!code.whole)
        code.bytes.clear();
    return code;
}

// Files come in the order of their first record, each once; a file without records is not listed.
std::vector<std::size_t> files_of_run(const program_code &code) {
    std::vector<std::size_t> files;
    for (const assembled_record &r : code.a.records)
        if (std::find(files.begin(), files.end(), r.file) == files.end())
            files.push_back(r.file);
    return files;
}
