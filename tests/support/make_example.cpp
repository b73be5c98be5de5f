/* Writes the example tokenised file to the path given, and the example disk's files to the folder.
 */

#include <cstdio>
#include <string>

#include "example_program.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: make_example <file> <folder>\n", stderr);
        return 1;
    }
    bool ok = fx::write_file(argv[1], fx::example_program());
    for (const fx::disk_file &f : fx::disk_files())
        ok = fx::write_file(std::string(argv[2]) + "/" + f.name, f.content) && ok;
    return ok ? 0 : 1;
}
