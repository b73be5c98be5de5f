#!/usr/bin/env python3
"""The differential test of qm2asm against the real assemblers, on whole programs.

Random programs (tests/make_programs: 20 to 300 records over one to three
files, the main file including the others, with the code each means) are
converted together for every target with `qm2asm TARGET -d DIR FILE...`, the
main file of DIR is assembled with `-I DIR` as the README's "A whole disk"
says, and the code is compared byte for byte with what the program means.
A finding is
  silent wrong code      other code, and the line where it first differs unnamed;
  refused, nothing named a program, no line named, refused by the assembler
                         (one that holds a line without a certain meaning too);
  uncertain line taken   a line without a certain meaning (an ORG that moves
                         back or names a later label, a jump out of reach, a
                         value that does not fit) left unnamed and assembled;
  .error assembled       a program with a line written as an error, assembled;
  qm2asm refused         the files refused by qm2asm itself.
A false alarm is a program whose code came out right for that target with
some line named; they are counted by the kind of warning.  The first finding
of each class, target and kind of line is made smaller (records left out
while the finding stays) and shown as its files' listings.

Usage: tests/programs.py BUILD [--programs N] [--seed S] [--jobs J] [--smaller K]
Prints what was made and the figures by target, each finding with the
command that makes its case again; ends with status 1 if there was a finding.
"""
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree
from assemblers import ORIGIN, assemble
from differential import arguments, counted, kind_of, prepared, run

SAID = re.compile(r"^(.*?\.asm):(\d+): (warning|error): (.*)$")


def make(build, seed, where, keep=None):
    """Writes the program of the seed in where/0; its line of programs.tsv and its records."""
    os.makedirs(where, exist_ok=True)
    made = run([os.path.join(build, "tests", "make_programs"), str(seed), "1", where]
               + (["--keep", keep] if keep is not None else []))
    made.check_returncode()
    with open(os.path.join(where, "programs.tsv")) as table:
        _, _, meant, files, count, features = table.readline().rstrip("\n").split("\t")
    records = []
    with open(os.path.join(where, "0", "records.tsv")) as table:
        for line in table:
            index, name, number, address, size, tag, certainty = line.rstrip("\n").split("\t")
            records.append({"index": int(index), "file": name[:-3] + ".asm", "line": int(number),
                            "address": int(address), "size": int(size), "tag": tag,
                            "named": certainty == "named"})
    return {"seed": seed, "meant": meant, "files": int(files), "records": records,
            "features": features.split(";"), "keep": keep}


def try_target(build, where, target, entry):
    """What qm2asm and the target made of the program in where/0: status, named lines, code."""
    program = os.path.join(where, "0")
    out = os.path.join(where, target)
    sources = sorted(os.path.join(program, f) for f in os.listdir(program) if f.endswith(".QM"))
    done = run([os.path.join(build, "qm2asm"), target, "-d", out] + sources)
    named = {}
    for line in done.stderr.decode(errors="replace").splitlines():
        said = SAID.match(line)
        if said:
            named[(os.path.basename(said.group(1)), int(said.group(2)))] = (said.group(3), said.group(4))
    code = None
    if done.returncode != 1:
        code = assemble(entry, os.path.join(out, "MAIN.asm"), os.path.join(where, target + ".bin"), out)
    return done.returncode, named, code


def line_at(case, offset):
    """The record whose code holds the byte at that offset from ORIGIN, else the last."""
    for r in case["records"]:
        if r["size"] and r["address"] <= ORIGIN + offset < r["address"] + r["size"]:
            return r
    return case["records"][-2]


def meant_for(case, target):
    """The code that the target's binary should hold, and how far past ORIGIN it starts:
    pasmo and z80asm write from the first byte made, GNU as's binary from ORIGIN."""
    meant = bytes.fromhex(case["meant"])
    if target == "gnu-as":
        return meant, 0
    skip = min((r["address"] for r in case["records"] if r["size"]), default=ORIGIN) - ORIGIN
    return meant[skip:], skip


def findings_of(case, target, status, named, code):
    """The findings of one target: (class, kind of line) pairs."""
    if status == 1:
        return [("qm2asm refused", "")]
    errors = any(kind == "error" for kind, _ in named.values())
    if errors and code is not None:
        return [(".error assembled", "")]
    if case["meant"] == "named":
        uncertain = [r for r in case["records"] if r["named"]]
        if code is None and not named:
            return [("refused, nothing named", uncertain[0]["tag"])]
        return [("uncertain line taken", r["tag"]) for r in uncertain
                if (r["file"], r["line"]) not in named and code is not None]
    meant, skip = meant_for(case, target)
    if code is None:
        return [] if named else [("refused, nothing named", "")]
    if code == meant:
        return []
    offset = next((n for n, (a, b) in enumerate(zip(code, meant)) if a != b), min(len(code), len(meant)))
    r = line_at(case, skip + offset)
    if (r["file"], r["line"]) in named:
        return []
    return [("silent wrong code", r["tag"] + (", status 0" if status == 0 else ""))]


def outcome(build, work, targets, seed, keep=None):
    where = os.path.join(work, str(seed) + ("" if keep is None else "k"))
    try:
        case = make(build, seed, where, keep)
        results = {t: try_target(build, where, t, targets[t]) for t in targets}
        case["results"] = {t: (status, named,
                               case["meant"] != "named" and code == meant_for(case, t)[0],
                               findings_of(case, t, status, named, code))
                           for t, (status, named, code) in results.items()}
        return case
    finally:
        shutil.rmtree(where, ignore_errors=True)


def ranges(indexes):
    """Indexes as a list such as 0-40,52."""
    out, start = [], None
    for n, i in enumerate(indexes):
        if start is None:
            start = i
        if n + 1 == len(indexes) or indexes[n + 1] != i + 1:
            out.append(str(start) if start == i else f"{start}-{i}")
            start = None
    return ",".join(out)


def smaller(build, work, case, target, entry, finding, budget=150):
    """The case with as many records left out as keep the finding: the --keep list."""
    keep = [r["index"] for r in case["records"]]
    chunk = len(keep) // 2
    while chunk >= 1 and budget > 0:
        n = 0
        while n < len(keep) and budget > 0:
            trial = keep[:n] + keep[n + chunk:]
            budget -= 1
            again = outcome(build, work, {target: entry}, case["seed"], ranges(trial))
            if any(f[0] == finding[0] for f in again["results"][target][3]):
                keep = trial
            else:
                n += chunk
        chunk //= 2
    return ranges(keep)


def listing(build, work, seed, keep):
    """The smaller case's files as qm2txt lists them."""
    where = os.path.join(work, f"{seed}-listed")
    try:
        make(build, seed, where, keep)
        text = []
        for name in ("MAIN.QM", "LIB1.QM", "LIB2.QM"):
            path = os.path.join(where, "0", name)
            if os.path.exists(path):
                lines = run([os.path.join(build, "qm2txt"), path]).stdout.decode(errors="replace")
                text.append(f"    {name}:\n" + "".join(f"      {l}\n" for l in lines.splitlines()))
        return "".join(text)
    finally:
        shutil.rmtree(where, ignore_errors=True)


def report(cases, targets, build, work, args):
    features = collections.Counter(f for c in cases for f in c["features"])
    count = len(cases)
    print(f"programs: {count} programs (seeds {args.seed} to {args.seed + count - 1}), "
          f"{sum(len(c['records']) for c in cases)} records; "
          f"{sum(c['meant'] == 'named' for c in cases)} with a line of no certain meaning")
    print("programs: made of (programs with each):")
    print("\n".join(counted(features)))
    findings, alarms, named, shown = collections.Counter(), collections.Counter(), collections.Counter(), set()
    for c in cases:
        for t, (status, said, right, found) in c["results"].items():
            named[t] += status == 2
            for what, kind in found:
                findings[(t, what, kind)] += 1
            if right and said:
                for kind in {kind_of(message) for _, message in said.values()}:
                    alarms[(t, kind)] += 1
    per = 1000 / max(count, 1)
    for t in targets:
        print(f"programs: {t}: {named[t]} programs with named lines")
        for (target, what, kind), n in sorted(findings.items()):
            if target == t:
                print(f"programs: {t}: finding: {what}{': ' + kind if kind else ''}: {n} "
                      f"({n * per:.0f} in 1,000 programs)")
        for (target, kind), n in sorted(alarms.items()):
            if target == t:
                print(f"programs: {t}: false alarm: {kind}: {n} ({n * per:.0f} in 1,000 programs)")
        total = sum(n for (target, _, _), n in findings.items() if target == t)
        print(f"programs: {t}: {total} findings ({total * per:.0f} in 1,000 programs)")
    for c in cases:
        for t, (_, _, _, found) in c["results"].items():
            for what, kind in found:
                if (t, what, kind) in shown:
                    continue
                shown.add((t, what, kind))
                print(f"  {what}: {t}: {kind or '-'}: make_programs {c['seed']} 1 DIR; "
                      f"qm2asm {t} -d OUT DIR/0/*.QM")
                if len(shown) <= args.smaller:
                    keep = smaller(build, work, c, t, targets[t], (what, kind))
                    print(f"    smaller: make_programs {c['seed']} 1 DIR --keep {keep}")
                    print(listing(build, work, c["seed"], keep), end="")
    return sum(findings.values())


def main(argv):
    def add(parser):
        parser.add_argument("--programs", type=int, default=100)
        parser.add_argument("--smaller", type=int, default=12, help="findings made smaller and listed")
    args = arguments(argv, add)
    build = args.build
    targets, work, status = prepared(build, "qm2asm-programs-")
    if targets is None:
        return status
    try:
        seeds = range(args.seed, args.seed + args.programs)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            cases = list(pool.map(lambda s: outcome(build, work, targets, s), seeds))
        total = report(cases, targets, build, work, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"programs: {total} findings")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
