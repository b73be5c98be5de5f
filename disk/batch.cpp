/*
 * Works out the names and the closing report of a run that turns many files into one folder,
 * touching no file itself. Each input's last path part is checked character by character as UTF-8,
 * cleaned and given its extension, and inputs whose results meet are then refused. The batch_file
 * entries carry the state: the refused and skipped flags decide which files count, and the line
 * counts feed the report. The include names, the summary and the exit status read those fields as
 * they stand, so the caller must have set them before asking.
 */
#include "disk/batch.h"

#include <cstring>

namespace {

/* The code point of the UTF-8 character at s[i] and its length, or false for a byte that is none.
 */
bool next_char(const std::string &s, std::size_t i, unsigned long *code, std::size_t *length) {
    const unsigned char first = static_cast<unsigned char>(s[i]);
    // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and above would pass 0x10FFFF, so
    // they count as no character, as does a stray continuation byte.
    const std::size_t n = first < 0x80                    ? 1
                          : first >= 0xC2 && first < 0xE0 ? 2
                          : first >= 0xE0 && first < 0xF0 ? 3
                          : first >= 0xF0 && first < 0xF5 ? 4
                                                          : 0;
    if (n == 0 || i + n > s.size())
        return false;
    // The shift leaves the lead byte's payload bits: for 0xC3 0xA9, 0xC3 & 0x1F is 3, and 3 << 6 |
    // 0x29 gives 0xE9.
    unsigned long c = n == 1 ? first : first & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = c << 6 | (b & 0x3F);
    }
    // The smallest code point that needs each length. A smaller one is an overlong form, as 0xE0
    // 0x80 0x80 would be for 0; surrogates are turned down too.
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return false;
    *code = c;
    *length = n;
    return true;
}

/* Controls, the marks and controls of direction, and what Windows refuses in a name. */
bool is_unsafe(unsigned long c) {
    // strchr narrows its argument to a char, so without the c < 0x80 test a code such as 0x13A
    // would be taken for 0x3A, the colon.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<int>(c)) != nullptr);
}

// Changes A to Z alone, whatever the locale, so the bytes of longer UTF-8 characters pass through
// unaltered and accented letters keep their case.
std::string lower_ascii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upper_ascii(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

/* CON, PRN, AUX, NUL, COM0-9 and LPT0-9 name devices on Windows, whatever follows a dot. */
bool is_device_name(const std::string &part) {
    // Only the text before the first dot counts, so con.tar.gz is a device name as much as con is.
    const std::string word = lower_ascii(part.substr(0, part.find('.')));
    static const char *const devices[] = {"con", "prn", "aux", "nul"};
    for (const char *d : devices)
        if (word == d)
            return true;
    return word.size() == 4 && (word.compare(0, 3, "com") == 0 || word.compare(0, 3, "lpt") == 0) &&
           word[3] >= '0' && word[3] <= '9';
}

std::string trimmed(const std::string &s) {
    const std::size_t from = s.find_first_not_of(". ");
    if (from == std::string::npos)
        return "";
    return s.substr(from, s.find_last_not_of(". ") + 1 - from);
}

/* The text cut to at most max bytes, at the end of a whole character. */
std::string cut_to(const std::string &s, std::size_t max) {
    // end moves only over whole characters that fit, so with max 4 a three-byte character after
    // two letters is dropped entirely. A byte that is not UTF-8 also ends the text.
    std::size_t end = 0;
    unsigned long code = 0;
    std::size_t length = 0;
    while (end < s.size() && next_char(s, end, &code, &length) && end + length <= max)
        end += length;
    return s.substr(0, end);
}

/* The last part of a path: after its last slash or backslash, or the whole when that is empty. */
std::string own_name(const std::string &path, const char *separators) {
    // A path that ends in a separator has nothing after it, so the whole path comes back rather
    // than an empty name.
    const std::size_t cut = path.find_last_of(separators);
    const std::string own = cut == std::string::npos ? path : path.substr(cut + 1);
    return own.empty() ? path : own;
}

std::string without_extension(const std::string &name) {
    // A dot in first place begins the name rather than an extension, so .asm stays whole, while
    // a.b.c becomes a.b.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

/* A file that the run converts: neither refused nor skipped. */
bool in_run(const batch_file &f) {
    return !f.refused && !f.skipped;
}

std::string counted(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// The steps depend on their order: trimming can bare a device name, as " con" becomes con, so the
// device test follows it and gives _con. The cut comes last because the added underscore takes a
// byte too.
std::string safe_part(const std::string &part, std::size_t max) {
    std::string clean;
    for (std::size_t i = 0; i < part.size();) {
        unsigned long code = 0;
        // next_char leaves length alone when it fails, so a bad byte is passed over singly, while
        // an unsafe character of three bytes becomes one underscore.
        std::size_t length = 1;
        if (next_char(part, i, &code, &length) && !is_unsafe(code))
            clean += part.substr(i, length);
        else
            clean += '_';
        i += length;
    }
    clean = trimmed(clean);
    if (clean.empty())
        clean = "_";
    if (is_device_name(clean))
        clean = "_" + clean;
    return cut_to(clean, max);
}

std::string written_base(const std::string &file_name) {
    // Ten bytes for a hyphen, five digits and .asm, which leaves 245 of the 255 for the base.
    static const std::size_t room = std::strlen("-99999.asm");
    return safe_part(without_extension(own_name(file_name, "/\\")), MAX_NAME_BYTES - room);
}

const std::string *included_file(const include_names &includes, const std::string &name) {
    // The keys are in upper case, so the name asked for is raised as well; the colon among the
    // separators drops a drive, and B:Foo.asm is looked up as FOO.ASM.
    const auto found = includes.find(upper_ascii(own_name(name, "/\\:")));
    return found == includes.end() ? nullptr : &found->second;
}

batch name_batch(const std::string &folder, const std::vector<std::string> &inputs) {
    batch b{folder, {}};
    for (const std::string &input : inputs)
        b.files.push_back(
            batch_file{input, (input == "-" ? "stdin" : written_base(input)) + ".asm"});
    return b;
}

// Counts every name first and refuses afterwards, so all the files that share a name are refused,
// the first included: a/foo.x and b/FOO.y both go. The same input given twice is refused twice
// over.
void refuse_meeting_names(batch &b) {
    std::map<std::string, int> uses;
    // Adds 0 for a file already refused or skipped, which therefore cannot cause another to be
    // refused.
    for (const batch_file &f : b.files)
        uses[lower_ascii(f.written)] += in_run(f);
    for (batch_file &f : b.files)
        if (in_run(f) && uses[lower_ascii(f.written)] > 1) {
            f.refused = true;
            f.reason = message::names_meet;
        }
}

batch plan_batch(const std::string &folder, const std::vector<std::string> &inputs) {
    batch b = name_batch(folder, inputs);
    refuse_meeting_names(b);
    return b;
}

include_names includes_of(const batch &b) {
    include_names includes;
    for (const batch_file &f : b.files) {
        if (!in_run(f))
            continue;
        const std::string own = upper_ascii(own_name(f.input, "/\\"));
        // A full name replaces whatever entry is there, but emplace keeps an existing one, so a
        // name shortened by its extension never displaces another file's entry.
        includes[own] = f.written;
        includes.emplace(without_extension(own), f.written);
    }
    return includes;
}

std::string written_path(const batch &b, const batch_file &f) {
    const bool ends_in_separator =
        !b.folder.empty() && (b.folder.back() == '/' || b.folder.back() == '\\');
    return b.folder + (ends_in_separator ? "" : "/") + f.written;
}

namespace {

/* ", 2 of them with 7 named lines: 3 that stop the assembler (errors), 4 to read (warnings)" */
std::string named_part(std::size_t files, std::size_t lines, std::size_t errors) {
    // The caller leaves this part out when nothing was written, since no files would otherwise be
    // reported as certain.
    if (files == 0)
        return ", every line certain";
    std::string text = ", " + std::to_string(files) + " of them with " +
                       counted(lines, "named line", "named lines");
    if (errors > 0)
        text += std::string(": ") +
                (errors == 1 ? "1 that stops" : std::to_string(errors) + " that stop") +
                " the assembler (" + (errors == 1 ? "error)" : "errors)");
    // The subtraction is made only when lines is the larger, so the unsigned difference cannot
    // wrap.
    if (lines > errors)
        text += std::string(errors > 0 ? ", " : ": ") + std::to_string(lines - errors) +
                " to read (" + (lines - errors == 1 ? "warning)" : "warnings)");
    return text;
}

/* Whether a file of the run is written under the name. */
bool written_under(const batch &b, const std::string &written) {
    for (const batch_file &f : b.files)
        if (in_run(f) && lower_ascii(f.written) == lower_ascii(written))
            return true;
    return false;
}

/* "; 2 files refused (cannot open file: 1, not a qelmar2 file: 1)" */
std::string by_reason(const std::map<message, std::size_t> &files, const char *what) {
    // The map keeps the reasons in the order of their message values, not in the order the files
    // came.
    if (files.empty())
        return "";
    std::size_t total = 0;
    std::string reasons;
    for (const auto &r : files) {
        total += r.second;
        reasons += (reasons.empty() ? "" : ", ") + std::string(message_text(r.first)) + ": " +
                   std::to_string(r.second);
    }
    return "; " + counted(total, "file", "files") + " " + what + " (" + reasons + ")";
}

} // namespace

std::string batch_summary(const batch &b) {
    std::size_t written = 0, named = 0, lines = 0, errors = 0;
    std::map<message, std::size_t> refused, skipped;
    std::string stays;
    for (const batch_file &f : b.files) {
        // An older source is reported only if no file of this run is written under the same name,
        // because that one would have replaced it.
        if (f.refused && f.source_there && !written_under(b, f.written))
            stays += (stays.empty() ? "" : ", ") + written_path(b, f);
        if (!in_run(f)) {
            // A file with both flags set is counted as skipped, not as refused.
            ++(f.skipped ? skipped : refused)[f.reason];
            continue;
        }
        ++written;
        named += f.named_lines > 0;
        lines += f.named_lines;
        errors += f.error_lines;
    }
    std::string text = counted(written, "file", "files") + " written to " + b.folder +
                       (written == 0 ? "" : named_part(named, lines, errors)) +
                       by_reason(skipped, "skipped") + by_reason(refused, "refused");
    return stays.empty() ? text
                         : text + "; " + message_with(message::left_from_earlier_run, {stays});
}

// One refused file settles the status as 1, even if others have errors. An empty run, or one with
// every file skipped, also gives 1, because nothing was written.
int batch_status(const batch &b) {
    bool written = false, errors = false;
    for (const batch_file &f : b.files) {
        if (f.refused)
            return 1;
        written = written || !f.skipped;
        errors = errors || (!f.skipped && f.error_lines > 0);
    }
    return !written ? 1 : errors ? 2 : 0;
}
