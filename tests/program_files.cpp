/*
 * Turns records and their worked-out meaning into tokenized source files and a table of where each
 * record landed. write_program keeps a stack of open files to place the INCLUDEs, counts lines as
 * it appends statements, and writes the sources after the table is closed.
 */
#include "program_files.h"

#include <cstdio>
#include <set>

using namespace fx;

namespace programs {

namespace {

const std::vector<std::string> FILES = {"MAIN.QM", "LIB1.QM", "LIB2.QM"};

} // namespace

bool write_program(const std::vector<record> &records, const std::vector<std::string> &names,
                   const meaning &m, const std::string &dir) {
    std::vector<source_file> files(FILES.size());
    std::vector<unsigned> lines(FILES.size(), 0), open{0};
    std::FILE *table = std::fopen((dir + "/records.tsv").c_str(), "w");
    if (table == nullptr)
        return false;
    auto put = [&](unsigned file, const record &r) {
        bytes statement = statement_of(r, FILES);
        if (r.label >= 0)
            files[file].label(static_cast<unsigned>(r.label), {statement});
        else
            files[file].line({statement});
        return ++lines[file];
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const record &r = records[i];
        // Going to MAIN or to a lower numbered file closes the ones above it, while a higher
        // number nests. Files 0, 1, 2, 0 put LIB1's INCLUDE in MAIN and LIB2's in LIB1, then
        // return to MAIN.
        while (r.file != open.back() && (open.size() > 1 && (r.file < open.back() || r.file == 0)))
            open.pop_back();
        // The INCLUDE gets no row in the table but takes a line, so the numbers of the lines after
        // it still match the file.
        if (r.file != open.back()) {
            record include;
            include.kind = record::include;
            include.included = r.file;
            put(open.back(), include);
            open.push_back(r.file);
        }
        unsigned line = put(r.file, r);
        std::fprintf(table, "%zu\t%s\t%u\t%u\t%u\t%s\t%s\n", r.index, FILES[r.file].c_str(), line,
                     m.address[i], m.size[i], r.tag.c_str(), m.named[i] ? "named" : "certain");
    }
    bool ok = std::fclose(table) == 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (lines[f] == 0)
            continue;
        files[f].end_of_lines();
        // Records name symbols by number, so each file needs the whole list in the same order.
        for (const std::string &n : names)
            files[f].symbol(n);
        ok = ok && write_file(dir + "/" + FILES[f], files[f].file());
    }
    return ok;
}

std::string features_of(const std::vector<record> &records, unsigned files) {
    std::set<std::string> tags;
    for (const record &r : records)
        if (!r.tag.empty() && r.tag != "code" && r.tag != "label")
            tags.insert(r.tag);
    std::string text = std::to_string(files) + (files == 1 ? " file" : " files");
    for (const std::string &t : tags)
        text += ";" + t;
    return text;
}

} // namespace programs
