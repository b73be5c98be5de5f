/*
 * qm2asm: writes a qelmar2 tokenised file as source for pasmo, z80asm or GNU
 * as, and names on standard error every line that does not carry over for
 * certain.  Status 0: every line carried over; 2: some lines are named; 1:
 * the input was refused or the output failed.
 */

#include <cstdio>

#include "cli/exits.h"
#include "cli/platform.h"
#include "cli/source.h"
#include "messages/messages.h"
#include "qm2asm/convert.h"

namespace {

/* The source goes to standard output, so a refusal and the usage line go to standard error. */
program_voice qm2asm() {
    return program_voice{"qm2asm", qm2asm_usage(), stderr};
}

[[noreturn]] void fail_with_usage(message m) {
    exit_refused(qm2asm(), m);
}

const target &target_of(int argc, char **argv) {
    if (argc < 2 || argc > 3)
        fail_with_usage(message::syntax_error);
    const target *t = find_target(argv[1]);
    if (t == nullptr)
        fail_with_usage(message::unknown_assembler);
    return *t;
}

} // namespace

int main(int argc, char **argv) {
    static loaded_file file;
    static char buffer[64 * 1024];
    use_binary_mode(stdin);
    use_binary_mode(stdout);
    use_binary_mode(stderr);
    const target &t = target_of(argc, argv);
    message refusal{};
    if (!load_input(argc < 3 ? nullptr : argv[2], &file, &refusal))
        fail_with_usage(refusal);
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    diagnostics d{stderr, argc < 3 ? "<stdin>" : argv[2]};
    convert_status status = convert_file(file.bytes, file.size, t, stdout, d);
    if (status == convert_status::not_qelmar2)
        fail_with_usage(message::not_qelmar2_file);
    if (status == convert_status::output_failed || std::fclose(stdout) != 0)
        exit_output_failed(qm2asm());
    return status == convert_status::named ? 2 : 0;
}
