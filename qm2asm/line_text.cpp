#include "qm2asm/line_text.h"

#include <algorithm>

void grow(line_text &t, std::size_t n) {
    t.bytes.resize(std::max(2 * t.bytes.size(), t.size + n + 256));
}
