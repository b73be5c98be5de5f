/*
 * Writes the golden pairs, NAME.qm and its listing NAME.asm, into a folder:
 * make_fixtures tests/fixtures makes the tree's set again.
 */

#include <cstdio>
#include <string>

#include "golden.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: make_fixtures <dir>\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    for (const fx::golden_pair &pair : fx::golden_pairs()) {
        const fx::bytes listing(pair.listing.begin(), pair.listing.end());
        if (!fx::write_file(dir + "/" + pair.name + ".qm", pair.file) ||
            !fx::write_file(dir + "/" + pair.name + ".asm", listing))
            return 1;
    }
    return 0;
}
