#!/usr/bin/env python3
"""The Z80 assembly of the examples against pasmo's code for qm2asm's source of
them: the disk must be pasmo's 53 bytes exactly; hello may differ only in the
word of the one line that qm2asm names for pasmo's order of operators, where
the assembly has the value from left to right that the warning gives and
pasmo the value that it says pasmo reads.  With --bin, the same of
`qm2asm bin`'s code against each target's assembler: the disk's MAIN.bin and
hello's code.  Usage: tests/z80_examples.py BUILD [--bin]"""

import hashlib
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree
from assemblers import assemble, targets

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DISK_MD5 = "86c7ff40831b5afb2a9b953a3de3c9cc"
# hello's code with its line 28 read from left to right, as qm2asm reads it (pasmo's is
# 81ff55bf1363dc6a970bbd971ec3f032, 2*3+1000/10 read as 106).
HELLO_MD5 = "9a4ee6833284207c8b8b2aea3bb8ddc0"


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True)


def code_of(path):
    with open(path, "rb") as f:
        return f.read()


def hello_differs(ours, theirs, said, name):
    """What is wrong with hello's code against the assembler's: they may differ only in the
    word of the one line that qm2asm names for the assembler's order of operators."""
    readings = re.findall(name + r" reads \S+ as \S+ = (\d+); from left to right it is \S+ = (\d+)",
                          said)
    differ = [k for k in range(min(len(ours), len(theirs))) if ours[k] != theirs[k]]
    if len(ours) != 319 or len(theirs) != 319:
        return [f"z80_examples: hello is {len(ours)} bytes, {name}'s {len(theirs)}"]
    if len(readings) != 1 or len(differ) > 2 or (differ and differ[-1] - differ[0] > 1):
        return [f"z80_examples: hello differs from {name}'s at {differ}, named {readings}"]
    if not differ:
        return [f"z80_examples: hello's code is {name}'s, where a line means another value"]
    # The word that holds every differing byte starts at the first of them or just before.
    word = lambda code, at: code[at] | code[at + 1] << 8
    meant = tuple(int(v) for v in readings[0])
    starts = [at for at in (differ[0] - 1, differ[0]) if at >= 0 and at + 1 >= differ[-1]]
    if not any((word(theirs, at), word(ours, at)) == meant for at in starts):
        return [f"z80_examples: hello differs from {name}'s at {differ}; "
                f"the warning says {name} reads {meant[0]}, the file means {meant[1]}"]
    return []


def against_assemblers(build, work):
    """qm2asm bin's code of the examples against each target's assembler's."""
    qm2asm = os.path.join(build, "qm2asm")
    disk = sorted(os.path.join(SOURCE, "examples", "disk", n)
                  for n in os.listdir(os.path.join(SOURCE, "examples", "disk")))
    hello = os.path.join(SOURCE, "examples", "hello.qm")
    wrong = []
    run([qm2asm, "bin", "-d", "bin"] + disk, work)
    main_bin = code_of(os.path.join(work, "bin", "MAIN.bin"))
    ours = subprocess.run([qm2asm, "bin", hello], capture_output=True).stdout
    if hashlib.md5(main_bin).hexdigest() != DISK_MD5:
        wrong.append("z80_examples: bin's MAIN.bin is not the disk's code")
    if hashlib.md5(ours).hexdigest() != HELLO_MD5:
        wrong.append("z80_examples: bin's hello is not the code of the file read from left to right")
    for name, entry in targets(build).items():
        src = os.path.join(work, name)
        run([qm2asm, name, "-d", src] + disk, work)
        if assemble(entry, os.path.join(src, "MAIN.asm"), os.path.join(work, name + ".bin"), src) != main_bin:
            wrong.append(f"z80_examples: bin's MAIN.bin is not {name}'s code of the disk")
        converted = run([qm2asm, name, hello], work)
        with open(os.path.join(work, name + "-hello.asm"), "w") as f:
            f.write(converted.stdout)
        theirs = assemble(entry, os.path.join(work, name + "-hello.asm"), os.path.join(work, name + "-hello.bin"))
        wrong += hello_differs(ours, theirs or b"", converted.stderr, name)
    return wrong


def main(argv):
    build = os.path.abspath(argv[1])
    qm2asm = os.path.join(build, "qm2asm")
    make_code = os.path.join(build, "tests", "make_z80_code")
    wrong = []
    with tempfile.TemporaryDirectory(prefix="qm2txt-z80-examples-") as work:
        disk = sorted(os.path.join(SOURCE, "examples", "disk", n)
                      for n in os.listdir(os.path.join(SOURCE, "examples", "disk")))
        main_qm = os.path.join(SOURCE, "examples", "disk", "MAIN.QM")
        run([qm2asm, "pasmo", "-d", "src"] + disk, work)
        run(["pasmo", "-I", "src", "src/MAIN.asm", "pasmo.bin"], work).check_returncode()
        if run([make_code, "main.bin", main_qm] + disk, work).returncode != 0:
            wrong.append("z80_examples: the disk does not assemble")
        elif code_of(os.path.join(work, "main.bin")) != code_of(os.path.join(work, "pasmo.bin")):
            wrong.append("z80_examples: the disk's code is not pasmo's")
        elif hashlib.md5(code_of(os.path.join(work, "main.bin"))).hexdigest() != DISK_MD5:
            wrong.append("z80_examples: the disk's code is not the README's")

        hello = os.path.join(SOURCE, "examples", "hello.qm")
        converted = run([qm2asm, "pasmo", hello], work)
        with open(os.path.join(work, "hello.asm"), "w") as f:
            f.write(converted.stdout)
        run(["pasmo", "hello.asm", "pasmo.bin"], work).check_returncode()
        if run([make_code, "hello.bin", hello], work).returncode != 0:
            wrong.append("z80_examples: hello does not assemble")
        wrong += hello_differs(code_of(os.path.join(work, "hello.bin")),
                               code_of(os.path.join(work, "pasmo.bin")), converted.stderr, "pasmo")
        if "--bin" in argv:
            wrong += against_assemblers(build, work)
    for w in wrong:
        print(w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
