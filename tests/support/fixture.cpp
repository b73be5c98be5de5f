/*
 * Builds tokenised files in memory and lists them through the program's own listing code.
 * source_file appends to one body in the order of the calls, and file puts the byte FD in front.
 * That order is not checked, so a test can also build a body that breaks the format. list_image
 * takes an image without the FD and adds it itself.
 */
#include "fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "listing/listing.h"

namespace fx {

bytes join(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Low byte first: 0x8003 becomes 03 80.
bytes value16(unsigned value) {
    return {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
}

source_file &source_file::record(unsigned flag, const bytes &rest) {
    if (rest.size() > 127)
        throw std::length_error("a record holds at most 127 bytes");
    // Flag and length share the first byte, and 80h with a length of 127 would be FF, the mark
    // that end_of_lines writes.
    if ((flag | rest.size()) == 0xFF)
        throw std::length_error("a labelled record holds at most 126 bytes");
    body_.push_back(static_cast<unsigned char>(flag | rest.size()));
    body_.insert(body_.end(), rest.begin(), rest.end());
    return *this;
}

source_file &source_file::line(std::initializer_list<bytes> tokens) {
    return record(0, join(tokens));
}

// The symbol's number takes two bytes of the record, which leaves 124 for tokens. With no tokens,
// label 3 is stored as 82 03 00.
source_file &source_file::label(unsigned index, std::initializer_list<bytes> tokens) {
    return record(0x80, join({value16(index), join(tokens)}));
}

source_file &source_file::raw(const bytes &b) {
    body_.insert(body_.end(), b.begin(), b.end());
    return *this;
}

source_file &source_file::end_of_lines() {
    body_.push_back(0xFF);
    return *this;
}

source_file &source_file::symbol(const std::string &name) {
    bytes entry = text(name);
    // Entries are eight bytes wide: LOOP gains four zeros, and a longer name is cut to its first
    // eight characters.
    entry.resize(8, 0);
    return raw(entry);
}

bytes source_file::file() const {
    return join({{0xFD}, body_});
}

namespace {

/*
 * With QM2TXT_SEED_DIR set, every image a test lists is also saved there as a
 * file, for the fuzzer's seed corpus.  Files are named by a hash of their
 * bytes, so a repeated image is saved once; the sweeps over many images of one
 * size, too many to be useful as seeds, give sixteen.
 */
void save_seed(const bytes &image) {
    static const char *dir = std::getenv("QM2TXT_SEED_DIR");
    static std::map<std::size_t, unsigned> saved_of_size;
    if (dir == nullptr || image.size() > 4096 || saved_of_size[image.size()] >= 16)
        return;
    std::uint64_t hash = 1469598103934665603u;
    for (unsigned char b : image)
        hash = (hash ^ b) * 1099511628211u;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%016llx.qm", dir, static_cast<unsigned long long>(hash));
    bytes file = join({{0xFD}, image});
    if (std::FILE *f = std::fopen(path, "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        ++saved_of_size[image.size()];
    }
}

} // namespace

bool write_file(const std::string &path, const bytes &content) {
    std::FILE *out = std::fopen(path.c_str(), "wb");
    bool ok =
        out != nullptr && std::fwrite(content.data(), 1, content.size(), out) == content.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
    // fwrite has reported success.
    if (out != nullptr && std::fclose(out) != 0)
        ok = false;
    if (!ok)
        std::perror(path.c_str());
    return ok;
}

std::string written_by(const std::function<void(std::FILE *)> &writer) {
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    writer(out);
    // The buffer and size are sure to be current only after a flush or close, so the stream is
    // closed before they are read. The buffer is then the caller's to free.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string list_image(const bytes &image, byte_form form) {
    save_seed(image);
    // One known byte lies beyond the size passed on: a three-byte image makes a buffer of five, of
    // which list_file is told four. A read one past the end meets that value instead of leaving
    // the buffer.
    bytes file = join({{0xFD}, image, {PAST_THE_END}});
    return written_by([&](std::FILE *out) {
        if (list_file(file.data(), file.size() - 1, sink{out, form}) != list_status::listed)
            throw std::runtime_error("the listing was not written in memory");
    });
}

} // namespace fx
