/*
 * Writes the code that the Z80 assembly of a run makes, laid out as pasmo
 * lays out a flat binary: from the lowest address that holds code to the
 * end of the highest, gaps filled with zeros.  INCLUDEs find the run's files
 * by the names that qm2asm's -d gives them.  Fails, naming each line, where
 * a record has an error.
 * Usage: make_z80_code OUT MAIN [FILE...]
 */

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "disk/batch.h"
#include "z80/program.h"

namespace {

struct finder {
    include_names names;
    std::map<std::string, std::size_t> files; /* by written name */
};

std::size_t find_file(const void *context, const std::string &name) {
    const finder &f = *static_cast<const finder *>(context);
    const std::string *written = included_file(f.names, name);
    if (written == nullptr)
        return NO_FILE;
    auto found = f.files.find(*written);
    return found == f.files.end() ? NO_FILE : found->second;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_z80_code OUT MAIN [FILE...]\n");
        return 1;
    }
    std::vector<std::string> inputs(argv + 2, argv + argc);
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<program_file> files;
    for (const std::string &input : inputs) {
        std::ifstream in(input, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const batch b = plan_batch("", inputs);
    finder f{includes_of(b), {}};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        source_image image{};
        if (!image_of(bytes[k].data(), bytes[k].size(), &image))
            image = source_image{nullptr, 0, 0};
        files.push_back(program_file{inputs[k], image});
        f.files.emplace(b.files[k].written, k);
    }
    const assembly a = assemble_run(files, 0, include_finder{find_file, &f});
    long low = 0x10000, high = 0;
    int status = 0;
    for (const assembled_record &r : a.records) {
        if (r.error != assembly_error::none) {
            std::fprintf(stderr, "%s:%zu: error %d\n", files[r.file].name.c_str(), r.line,
                         static_cast<int>(r.error));
            status = 1;
        }
        if (!r.after_end && r.size > 0 && r.address_known) {
            low = std::min(low, r.address);
            high = std::max(high, r.address + static_cast<long>(r.size));
        }
    }
    std::vector<unsigned char> code(low < high ? static_cast<std::size_t>(high - low) : 0, 0);
    for (const assembled_record &r : a.records)
        if (!r.after_end && r.size > 0 && r.error == assembly_error::none)
            std::copy(a.code.begin() + static_cast<long>(r.first),
                      a.code.begin() + static_cast<long>(r.first + r.size),
                      code.begin() + (r.address - low));
    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(code.data(), 1, code.size(), out) != code.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return status;
}
