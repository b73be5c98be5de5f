#!/usr/bin/env python3
"""The Z80 encoder's table against z80-unknown-coff-objdump: every row's samples
are disassembled, and each must be one instruction of the row's bytes, shown
as the row's text.  Usage: tests/z80_objdump.py BUILD"""

import os
import re
import subprocess
import sys
import tempfile


def main(argv):
    build = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory(prefix="qm2txt-z80-") as work:
        code, table = os.path.join(work, "samples.bin"), os.path.join(work, "samples.tsv")
        subprocess.run([os.path.join(build, "tests", "make_z80_samples"), code, table], check=True)
        listing = subprocess.run(
            ["z80-unknown-coff-objdump", "-D", "-b", "binary", "-m", "z80", code],
            check=True, capture_output=True, text=True).stdout
        with open(table) as rows:
            samples = [row.rstrip("\n").split("\t") for row in rows]
    shown = {}
    for line in listing.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*\t(.*)$", line)
        if m:
            shown[m.group(1)] = (m.group(2), " ".join(m.group(3).split()))
    wrong = []
    for at, code_bytes, text in samples:
        seen = shown.get(at, ("", "nothing at this address"))
        if seen != (code_bytes, text):
            wrong.append(f"z80_objdump: {code_bytes} at {at}: objdump shows {seen[0]} as {seen[1]!r}, "
                         f"the table means {text!r}")
    for w in wrong:
        print(w)
    print(f"z80_objdump: {len(samples)} samples, {len(wrong)} shown otherwise")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
