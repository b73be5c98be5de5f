#ifndef QM2TXT_Z80_CYCLES_H
#define QM2TXT_Z80_CYCLES_H

#include <vector>

#include "z80/run.h"

/*
 * Which symbols an EQU defines whose value depends on itself, through the
 * EQUs of other symbols whose values the run leaves open, in any file of
 * the run: such a value has no one solution.
 */
std::vector<bool> cyclic_symbols(const run &r);

#endif
