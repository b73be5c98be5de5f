#!/usr/bin/env python3
"""The differential test of qm2asm against the real assemblers.

Random lines (tests/make_differential, each in a program of its own with the
code it means) go through qm2asm for every target and that target's
assembler, and the code is compared with what the line means.  A finding is
  silent wrong code     a line that qm2asm left unnamed, assembled to other code;
  unnamed refused       a line with a certain meaning that qm2asm left unnamed,
                        refused by the assembler;
  out of range taken    a line without a certain meaning (a value that fits no
                        field, a division that the targets work out otherwise,
                        a register in an expression), left unnamed
                        and assembled; where the assembler
                        refuses it, it stops, and that is no finding;
  .error assembled      a line that qm2asm wrote as an error, assembled;
  qm2asm refused        the program refused by qm2asm itself.
A false alarm is a line named for some target although every target gave the
code it means; they are counted by the kind of warning.  The table of
encodings that the cases are made from is checked first against
z80-unknown-coff-objdump.

Usage: tests/differential.py BUILD [--cases N] [--seed S] [--jobs J] [--wide]
Without --wide the lines are of the few shapes of the bounded run; with it,
of every mnemonic and operand shape of tests/z80_forms.cpp, with character
constants among the values.
Prints the figures, and each finding with the command that makes its case
again; ends with status 1 if there was a finding.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree
from assemblers import assemble, installed, targets as table_of


# The kinds of warning, by the words of their message.
WARNING_KINDS = [
    (r" reads .* as ", "order of operators"),
    (r"is a reserved word", "reserved name"),
    (r"cannot be written for", "name the target cannot spell"),
    (r"has no name in the file", "symbol without a name"),
    (r"division or MOD", "division"),
    (r"\?\?\? is written", "undocumented shift"),
    (r"no closing quote", "unclosed string"),
    (r"means nothing", "byte that means nothing"),
    (r"not one expression", "no expression"),
    (r"operand is empty", "empty operand"),
    (r"may not fit in a byte", "byte that may not fit"),
    (r"displacement may be outside", "displacement that may not fit"),
    (r"operand of IM or RST", "IM or RST operand not known"),
    (r"reads \$ in an item", "$ in a later item"),
]


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def kind_of(message):
    for pattern, kind in WARNING_KINDS:
        if re.search(pattern, message):
            return kind
    return " ".join(message.split()[:4])


def try_case(build, work, targets, case):
    """What each target made of one case: (status, warnings, errors, code)."""
    n = case["n"]
    results = {}
    for target, entry in targets.items():
        stem = os.path.join(work, f"{n}.{target}")
        with open(stem + ".asm", "wb") as out:
            done = subprocess.run([os.path.join(build, "qm2asm"), target, os.path.join(work, f"{n}.qm")],
                                  stdout=out, stderr=subprocess.PIPE)
        said = done.stderr.decode(errors="replace").splitlines()
        warnings = [line.split(": warning: ", 1)[1] for line in said if ": warning: " in line]
        errors = [line.split(": error: ", 1)[1] for line in said if ": error: " in line]
        code = assemble(entry, stem + ".asm", stem + ".bin") if done.returncode != 1 else None
        with open(stem + ".asm", "rb") as written:
            source = written.read().decode(errors="replace")
        results[target] = (done.returncode, warnings, errors, code, source)
    return results


def findings_of(case, results):
    meant = None if case["meant"] == "named" else bytes.fromhex(case["meant"])
    found = []
    for target, (status, warnings, errors, code, source) in results.items():
        if status == 1:
            found.append((target, "qm2asm refused"))
        elif errors:
            if code is not None:
                found.append((target, ".error assembled"))
        elif not warnings:
            if meant is None:
                if code is not None:
                    found.append((target, "out of range taken"))
            elif code is None:
                found.append((target, "unnamed refused"))
            elif code != meant:
                found.append((target, "silent wrong code"))
    return found


def false_alarms_of(case, results):
    if case["meant"] == "named":
        return set()
    meant = bytes.fromhex(case["meant"])
    if any(code != meant or errors for (_, _, errors, code, _) in results.values()):
        return set()
    return {kind_of(w) for (_, warnings, _, _, _) in results.values() for w in warnings}


def statement_of(source):
    """The line under test in the written source: the one between ORG and END that is no EQU."""
    lines = [line for line in source.splitlines()[1:-1] if "\tEQU\t" not in line]
    return lines[0] if lines else ""


def cross_check(build, work):
    """The table of encodings against z80-unknown-coff-objdump: the mismatches, as lines.

    Row N's code stands at address 16*N, the rest of its 16 bytes NOPs, so that
    one disassembly shows every row."""
    table = os.path.join(work, "table.tsv")
    run([os.path.join(build, "tests", "make_differential"), "table", table]).check_returncode()
    with open(table) as rows:
        rows = [row.rstrip("\n").split("\t") for row in rows]
    image = bytearray(16 * len(rows))
    for n, (code, _) in enumerate(rows):
        image[16 * n:16 * n + len(bytes.fromhex(code))] = bytes.fromhex(code)
    path = os.path.join(work, "table.bin")
    with open(path, "wb") as f:
        f.write(image)
    listing = run(["z80-unknown-coff-objdump", "-D", "-z", "-b", "binary", "-m", "z80", path])
    seen = {}
    for line in listing.stdout.decode().splitlines():
        found = re.match(r"\s*([0-9a-f]+):\t[^\t]*\t(.*)", line)
        if found:
            seen[int(found.group(1), 16)] = " ".join(found.group(2).split())
    wrong = []
    for n, (code, shown) in enumerate(rows):
        if shown and seen.get(16 * n, "nothing") != shown:
            wrong.append(f"differential: table: {code} is {seen.get(16 * n, 'nothing')!r} to objdump, "
                         f"the table says {shown!r}")
    return wrong


def installed_targets(build):
    """The targets, by name, whose assembler and disassembler are installed, or None, the
    reason printed, if one is not."""
    table = table_of(build)
    targets = {t: entry for t, entry in table.items() if installed(entry)}
    missing = [t for t in table if t not in targets]
    if missing:
        print("skipped: not installed: " + ", ".join(missing) + " (Debian: "
              + ", ".join(table[t].package for t in missing) + ")")
        return None
    if not shutil.which("z80-unknown-coff-objdump"):
        print("skipped: z80-unknown-coff-objdump is not installed (Debian: binutils-z80)")
        return None
    return targets


def arguments(argv, add):
    """The arguments of both runs (BUILD, --seed, --jobs), with those that `add` adds."""
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    add(parser)
    args = parser.parse_args(argv)
    args.build = os.path.abspath(args.build)
    return args


def prepared(build, prefix):
    """(targets, a new work folder, 0) once the table of encodings is checked, else
    (None, None, the status to end with)."""
    targets = installed_targets(build)
    if targets is None:
        return None, None, 77
    work = tempfile.mkdtemp(prefix=prefix)
    wrong = cross_check(build, work)
    if wrong:
        print("\n".join(wrong))
        shutil.rmtree(work, ignore_errors=True)
        return None, None, 1
    return targets, work, 0


def counted(counter):
    """The counts as "name count" items, several to a line."""
    items = [f"{name} {count}" for name, count in sorted(counter.items())]
    return ["    " + ", ".join(items[n:n + 8]) for n in range(0, len(items), 8)]


def print_made(cases):
    """How many lines of each shape were made, and of each kind of token in each field."""
    shapes = collections.Counter(c["form"] for c in cases)
    kinds = collections.Counter(k for c in cases for k in c["kinds"])
    print(f"differential: {len(shapes)} shapes made, lines of each:")
    print("\n".join(counted(shapes)))
    print(f"differential: {len(kinds)} kinds of token in a field, lines with each:")
    print("\n".join(counted(kinds)))


def main(argv):
    def add(parser):
        parser.add_argument("--cases", type=int, default=500)
        parser.add_argument("--show", type=int, default=3, help="findings shown of each class and target")
        parser.add_argument("--wide", action="store_true",
                            help="every shape of the table, character constants, GLOBAL, DM and DEFM")
    args = arguments(argv, add)
    build = args.build
    targets, work, status = prepared(build, "qm2asm-differential-")
    if targets is None:
        return status
    try:
        made = run([os.path.join(build, "tests", "make_differential"), str(args.seed), str(args.cases), work]
                   + (["wide"] if args.wide else []))
        if made.returncode != 0:
            print("differential: make_differential failed: " + made.stderr.decode(errors="replace"))
            return 2
        cases = []
        with open(os.path.join(work, "cases.tsv")) as table:
            for line in table:
                n, seed, meant, form, kinds = line.rstrip("\n").split("\t")
                cases.append({"n": n, "seed": seed, "meant": meant, "form": form, "kinds": kinds.split()})
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            outcomes = list(pool.map(lambda c: (c, try_case(build, work, targets, c)), cases))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    findings = collections.Counter()
    shown = collections.Counter()
    alarms = collections.Counter()
    named = collections.Counter()
    examples = []
    wide = " wide" if args.wide else ""
    for case, results in outcomes:
        for target, (status, warnings, errors, _, _) in results.items():
            named[target] += bool(warnings or errors)
        for target, what in findings_of(case, results):
            findings[(what, target)] += 1
            if shown[(what, target)] < args.show:
                shown[(what, target)] += 1
                code = results[target][3]
                examples.append(f"  {what}: {target}: {statement_of(results[target][4])!r} "
                                f"-> {code.hex() if code is not None else 'refused'}, means {case['meant']} "
                                f"({case['form']}; make_differential {case['seed']} 1 DIR{wide})")
        for kind in false_alarms_of(case, results):
            alarms[kind] += 1

    certain = sum(1 for c in cases if c["meant"] != "named")
    print(f"differential: {len(cases)} lines through {', '.join(targets)} (seeds {args.seed} to "
          f"{args.seed + len(cases) - 1}); {certain} with a certain meaning, {len(cases) - certain} without")
    print_made(cases)
    for target in targets:
        print(f"differential: {target}: {named[target]} lines named")
    for (what, target), count in sorted(findings.items()):
        print(f"differential: finding: {what}: {target}: {count}")
    print("\n".join(examples))
    for kind, count in sorted(alarms.items()):
        print(f"differential: false alarm: {kind}: {count}")
    total = sum(findings.values())
    print(f"differential: {total} findings, {sum(alarms.values())} false alarms")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
