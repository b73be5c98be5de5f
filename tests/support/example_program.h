#ifndef QM2TXT_TESTS_EXAMPLE_PROGRAM_H
#define QM2TXT_TESTS_EXAMPLE_PROGRAM_H

#include "fixture.h"

namespace fx {

/* The tokenised file shipped as examples/hello.qm. */
bytes example_program();

} // namespace fx

#endif
