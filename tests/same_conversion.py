#!/usr/bin/env python3
"""Checks that qm2asm writes, byte for byte, what it wrote before its speed work.

tests/conversion_digests.txt holds, for two generated programs of 200,000
lines each (make_program 200000 SEED program-SEED.qm) and each target, the
exit status and the SHA-256 of standard output and of standard error, as the
slower conversion wrote them; each target of qm2asm --list-targets must have
its rows.  A change that makes qm2asm faster must leave
every one of them as it is.

Usage: tests/same_conversion.py BUILD          checks
       tests/same_conversion.py BUILD --print  prints the digests, for the file
"""
import hashlib
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from assemblers import targets

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = (1, 2)


def digests(build):
    rows = []
    with tempfile.TemporaryDirectory(prefix="qm2txt-same-") as work:
        for seed in SEEDS:
            name = f"program-{seed}.qm"
            subprocess.run([os.path.join(build, "tests", "support", "make_program"), "200000", str(seed), name],
                           cwd=work, check=True)
            for target in targets(build):
                run = subprocess.run([os.path.join(build, "qm2asm"), target, name], cwd=work, capture_output=True)
                rows.append(f"{name} {target} {run.returncode} {hashlib.sha256(run.stdout).hexdigest()} "
                            f"{hashlib.sha256(run.stderr).hexdigest()}")
    return rows


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rows = digests(os.path.abspath(sys.argv[1]))
    if sys.argv[2:] == ["--print"]:
        print("\n".join(rows))
        return
    with open(os.path.join(HERE, "conversion_digests.txt")) as f:
        expected = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    # Each row by its program and target: "program-1.qm pasmo".
    key = lambda row: " ".join(row.split()[:2])
    held = {key(e): e for e in expected}
    made = {key(r): r for r in rows}
    differ = [(held.get(k, "nothing"), r) for k, r in made.items() if held.get(k) != r]
    for e, r in differ:
        print(f"same_conversion: FAIL: expected {e}\n                      got      {r}")
    gone = sorted(set(held) - set(made))
    if gone:
        print(f"same_conversion: FAIL: digests held for what qm2asm no longer makes: {', '.join(gone)}")
    print(f"same_conversion: {len(rows) - len(differ)} of {len(rows)} conversions as before")
    sys.exit(1 if differ or gone else 0)


if __name__ == "__main__":
    main()
