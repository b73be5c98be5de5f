#!/usr/bin/env python3
"""qm2asm bin on the whole programs of the differential test, against the code
each means and against the real assemblers.

Random programs (tests/make_programs, with the code each means worked out
apart from qm2asm) are written as code with `qm2asm bin -d DIR FILE...`.  A
finding is
  wrong code             bin's MAIN.bin is not the code that the program means;
  no code                a program of certain meaning has no MAIN.bin;
  uncertain line taken   a program with lines of no certain meaning, none of
                         them named an error;
  assembler differs      with --assemblers, for a target, where its conversion
                         named no line and its assembler made code, that code
                         is not bin's.
The first finding of each class is shown with the command that makes its case
again.

Usage: tests/bin_programs.py BUILD [--programs N] [--seed S] [--jobs J] [--assemblers]
Ends with status 1 if there was a finding, 77 if an assembler is missing.
"""
import collections
import concurrent.futures
import os
import re
import shutil
import sys

sys.dont_write_bytecode = True  # nothing is left in the source tree
from differential import arguments, prepared, run
from programs import make, meant_for, try_target


def code_of(build, where):
    """What qm2asm bin made of the program in where/0: its status, named lines and MAIN.bin."""
    program = os.path.join(where, "0")
    out = os.path.join(where, "bin")
    sources = sorted(os.path.join(program, f) for f in os.listdir(program) if f.endswith(".QM"))
    done = run([os.path.join(build, "qm2asm"), "bin", "-d", out] + sources)
    errors = set()
    for line in done.stderr.decode(errors="replace").splitlines():
        said = re.match(r"^(.*?):(\d+): error: ", line)
        if said:
            errors.add((os.path.basename(said.group(1)), int(said.group(2))))
    path = os.path.join(out, "MAIN.bin")
    code = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            code = f.read()
    return done.returncode, errors, code


def findings_of(build, where, targets, case, assemblers):
    status, errors, code = code_of(build, where)
    if status == 1:
        return ["qm2asm refused"]
    if case["meant"] == "named":
        lines = {(r["file"][:-4] + ".QM", r["line"]) for r in case["records"] if r["named"]}
        return [] if lines & errors else ["uncertain line taken"]
    meant, _ = meant_for(case, "pasmo")
    if code is None:
        return ["no code"]
    if code != meant:
        return ["wrong code"]
    found = []
    for t, entry in (targets.items() if assemblers else ()):
        t_status, named, made = try_target(build, where, t, entry)
        if named or made is None:
            continue
        # GNU as's code is from the ORG at $8000 on, bin's from its first byte, as pasmo's.
        ours = meant_for(case, t)[0] if t == "gnu-as" else code
        if made != ours:
            found.append(f"assembler differs: {t}")
    return found


def outcome(build, work, targets, seed, assemblers):
    where = os.path.join(work, str(seed))
    try:
        case = make(build, seed, where)
        return seed, case["meant"] == "named", findings_of(build, where, targets, case, assemblers)
    finally:
        shutil.rmtree(where, ignore_errors=True)


def main(argv):
    def add(parser):
        parser.add_argument("--programs", type=int, default=100)
        parser.add_argument("--assemblers", action="store_true",
                            help="compare each assembler's code too, where nothing is named")
    args = arguments(argv, add)
    targets, work, status = prepared(args.build, "qm2asm-bin-programs-")
    if targets is None:
        return status
    try:
        seeds = range(args.seed, args.seed + args.programs)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda s: outcome(args.build, work, targets, s, args.assemblers), seeds))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    findings = collections.Counter(f for _, _, found in results for f in found)
    print(f"bin_programs: {len(results)} programs (seeds {args.seed} to "
          f"{args.seed + len(results) - 1}), {sum(named for _, named, _ in results)} with a line "
          "of no certain meaning")
    for what, n in sorted(findings.items()):
        seed = next(s for s, _, found in results if what in found)
        print(f"bin_programs: finding: {what}: {n}; first: make_programs {seed} 1 DIR; "
              f"qm2asm bin -d OUT DIR/0/*.QM")
    total = sum(findings.values())
    print(f"bin_programs: {total} findings")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
