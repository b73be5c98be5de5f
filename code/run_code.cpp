/*
 * Finds which files of a batch are programs by assembling each usable one in turn, then gathers
 * what is to be said of the lines and words the result. The run_of_files built first keeps the
 * batch's indexes, so that the file number in a run_program or a code_line also finds the batch's
 * entry. said_of_run joins the programs' errors with the conversions' warnings, and count_said
 * puts the line counts into the batch. code_summary reads those counts, so it must come after
 * count_said.
 */
#include "code/run_code.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

#include "convert/convert.h"

namespace {

// Resolves in two steps: the INCLUDE's name to a written name through the include names, then that
// to the file's index. A file that folder_run left out of by_written gives NO_FILE even where its
// name resolves.
std::size_t find_file(const void *context, const std::string &name) {
    const run_of_files &r = *static_cast<const run_of_files *>(context);
    const std::string *written = r.names == nullptr ? nullptr : included_file(*r.names, name);
    if (written == nullptr)
        return NO_FILE;
    auto found = r.by_written.find(*written);
    return found == r.by_written.end() ? NO_FILE : found->second;
}

program_file program_file_of(const file_bytes &file, const std::string &name) {
    source_image image{};
    // A file without bytes, or one that image_of turns down, still gets an entry with an empty
    // image, so that later files keep their indexes.
    if (file.bytes == nullptr || !image_of(file.bytes, file.size, &image))
        image = source_image{nullptr, 0, 0};
    return program_file{name, image};
}

bool in_run(const batch_file &f) {
    return !f.refused && !f.skipped;
}

bool keep_record(void *receiver, const diagnostic *records, std::size_t count) {
    auto &kept = *static_cast<std::pair<std::size_t, std::vector<code_line>> *>(receiver);
    for (std::size_t i = 0; i < count; ++i)
        kept.second.push_back(
            code_line{kept.first, records[i].line, records[i].kind, std::string(records[i].text)});
    return true;
}

/*
 * The warnings of the lines that the conversion warns of for every
 * assembler, in the first one's words: a doubt about the line itself, where
 * one that a single assembler raises is about how it spells or reads it.
 */
std::vector<code_line> warnings_of(const file_bytes &file, std::size_t index,
                                   const include_names *includes, std::FILE *discard) {
    std::vector<code_line> first;
    std::map<std::size_t, std::size_t> warned_by;
    /*
     * The file assembled alone, once for the three conversions: alone, it
     * does not show which symbols its run defines, which the run's code says.
     */
    run_facts alone = facts_of_held({held_file{file.bytes, file.size, ""}}, nullptr)[0];
    alone.complete = false;
    for (const target &t : targets()) {
        // A set, so that a line with two warnings from one target counts once: warned_by then
        // holds the number of targets that warn of the line, which is compared with
        // targets().size() below.
        std::set<std::size_t> lines;
        for (code_line &l : conversion_lines(file, index, t, includes, discard, &alone))
            if (l.kind == diagnostic_kind::warning) {
                lines.insert(l.line);
                if (&t == &targets().front())
                    first.push_back(std::move(l));
            }
        for (std::size_t line : lines)
            ++warned_by[line];
    }
    std::vector<code_line> warnings;
    for (code_line &l : first)
        if (warned_by[l.line] == targets().size())
            warnings.push_back(std::move(l));
    return warnings;
}

std::string counted(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

run_of_files single_run(const file_bytes &file, const std::string &name) {
    return run_of_files{{program_file_of(file, name)}, nullptr, {}};
}

run_of_files folder_run(const batch &b, const std::vector<file_bytes> &files,
                        const include_names &includes) {
    run_of_files r{{}, &includes, {}};
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        const bool taken = in_run(b.files[i]);
        r.files.push_back(
            program_file_of(taken ? files[i] : file_bytes{nullptr, 0}, b.files[i].input));
        // On two files with the same written name, emplace keeps the earlier index.
        if (taken)
            r.by_written.emplace(b.files[i].written, i);
    }
    return r;
}

// The finder holds a pointer to the run, not a copy, so the run must stay in place for as long as
// the finder is used.
include_finder finder_of(const run_of_files &r) {
    return include_finder{find_file, &r};
}

std::vector<run_program> programs_of(const batch &b, const run_of_files &r) {
    std::vector<run_program> runs;
    std::vector<bool> included(b.files.size(), false);
    for (std::size_t i = 0; i < b.files.size(); ++i) {
        if (!in_run(b.files[i]))
            continue;
        runs.push_back(run_program{i, code_of_run(r.files, i, finder_of(r))});
        // A run holds its own first file, which must not count as included. If A includes B, A's
        // run marks B and B's own run marks nothing, so A alone stays. This is known only once
        // each run has been assembled, hence the second pass.
        for (std::size_t f : files_of_run(runs.back().code))
            included[f] = included[f] || f != i;
    }
    std::vector<run_program> programs;
    for (run_program &p : runs)
        if (!included[p.file])
            programs.push_back(std::move(p));
    return programs;
}

std::vector<code_line> conversion_lines(const file_bytes &file, std::size_t index, const target &t,
                                        const include_names *includes, std::FILE *out,
                                        const run_facts *facts) {
    std::pair<std::size_t, std::vector<code_line>> kept{index, {}};
    diagnostics d{"", keep_record, &kept};
    // With a null stream nothing is converted and the result is empty.
    if (out != nullptr)
        convert_file(file.bytes, file.size, t, out, d, includes, facts);
    return kept.second;
}

std::vector<code_line> said_of_run(const batch &b, const std::vector<file_bytes> &files,
                                   const run_of_files &r, const std::vector<run_program> &programs,
                                   std::FILE *discard) {
    std::vector<code_line> said;
    for (std::size_t i = 0; i < b.files.size(); ++i)
        if (in_run(b.files[i])) {
            std::vector<code_line> w = warnings_of(files[i], i, r.names, discard);
            said.insert(said.end(), w.begin(), w.end());
        }
    for (const run_program &p : programs)
        said.insert(said.end(), p.code.errors.begin(), p.code.errors.end());
    // Stable, so that on one line the warnings, put in first, stay ahead of the errors.
    std::stable_sort(said.begin(), said.end(), [](const code_line &x, const code_line &y) {
        return std::tie(x.file, x.line) < std::tie(y.file, y.line);
    });
    // A file included by two programs brings the same error from both, and the second is dropped
    // here. The tuple copies the text before the line is moved out.
    std::set<std::tuple<std::size_t, std::size_t, diagnostic_kind, std::string>> seen;
    std::vector<code_line> once;
    for (code_line &l : said)
        if (seen.insert(std::make_tuple(l.file, l.line, l.kind, l.text)).second)
            once.push_back(std::move(l));
    return once;
}

void count_said(batch &b, const std::vector<code_line> &said) {
    std::set<std::pair<std::size_t, std::size_t>> named, errors;
    for (const code_line &l : said) {
        if (named.insert({l.file, l.line}).second)
            ++b.files[l.file].named_lines;
        if (l.kind == diagnostic_kind::error && errors.insert({l.file, l.line}).second)
            ++b.files[l.file].error_lines;
    }
}

diagnostic said_record(const batch &b, const code_line &l) {
    return diagnostic{b.files[l.file].input, l.line, l.kind, l.text};
}

// Cuts four characters unchecked, so the written name must end in ".asm": GAME.asm gives GAME.bin.
std::string code_name(const batch_file &f) {
    return f.written.substr(0, f.written.size() - std::strlen(".asm")) + ".bin";
}

// Relies on the written path ending in the written name: out/GAME.asm less its last 8 characters
// leaves out/, to which GAME.bin is added.
std::string code_path(const batch &b, const batch_file &f) {
    const std::string source = written_path(b, f);
    return source.substr(0, source.size() - f.written.size()) + code_name(f);
}

std::string code_summary(const batch &b, const std::vector<run_program> &programs) {
    std::size_t written = 0, unwritten = 0;
    for (const run_program &p : programs) {
        // A whole program whose file is refused counts neither as written nor as unwritten; it
        // shows only among the refused files.
        written += p.code.whole && !b.files[p.file].refused;
        unwritten += !p.code.whole;
    }
    std::size_t lines = 0, errors = 0, skipped = 0, refused = 0;
    for (const batch_file &f : b.files) {
        lines += f.named_lines;
        errors += f.error_lines;
        skipped += f.skipped;
        refused += f.refused;
    }
    std::string text =
        counted(written, "program's code", "programs' code") + " written to " + b.folder;
    if (unwritten > 0)
        text += ", " + counted(unwritten, "program", "programs") + " not written for its errors";
    if (lines == 0)
        text += ", every line certain";
    else
        text += "; " + counted(lines, "named line", "named lines") + ": " +
                counted(errors, "error", "errors") + ", " +
                counted(lines - errors, "warning", "warnings");
    if (skipped > 0)
        text += "; " + counted(skipped, "file", "files") + " skipped";
    if (refused > 0)
        text += "; " + counted(refused, "file", "files") + " refused";
    return text;
}

// Without programs the result is 1, whatever the batch's own status is.
int code_status(const batch &b, const std::vector<run_program> &programs) {
    return programs.empty() ? 1 : batch_status(b);
}
