#include "qm2asm/whole_file.h"

#include <cerrno>

#include "cli/platform.h"

namespace {

/*
 * A file beside the final one that no other run is writing: a name that is
 * taken, as one that a run which crashed left, is passed over.
 */
std::FILE *create_temporary(const std::string &path, std::string *temporary, int *error) {
    for (int n = 1; n <= 100; ++n) {
        *temporary = path + ".part" + std::to_string(n);
        std::FILE *out = create_new_file(temporary->c_str(), error);
        if (out != nullptr || *error != EEXIST)
            return out;
    }
    return nullptr;
}

} // namespace

int write_whole(const std::string &path, content_writer write, const void *context) {
    static char buffer[64 * 1024];
    std::string temporary;
    int error = 0;
    std::FILE *out = create_temporary(path, &temporary, &error);
    if (out == nullptr)
        return error;
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    errno = 0;
    const bool written = write(out, context);
    error = written ? 0 : errno;
    if (std::fclose(out) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (!written && error == 0)
        error = EIO;
    if (error == 0)
        error = replace_file(temporary.c_str(), path.c_str());
    if (error != 0)
        std::remove(temporary.c_str());
    return error;
}
