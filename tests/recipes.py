#!/usr/bin/env python3
"""Runs every recipe of the README and the manual pages as it is written.

A recipe is a shell block: in the README, a fenced block after the line
<!-- recipe -->, or <!-- recipe: status N --> where its last command ends
with status N; in a manual page, each .EX block of EXAMPLES, with .\\" recipe:
status N before it for the same.  Each runs in bash, in a fresh folder of its
own, as a reader's scratch folder, that holds the names the recipes use:
examples/ as shipped, build/ (the two programs, as the README's first
commands name them), game.qm (the example), game.asm (the listing of the
example cut short in its symbol table, whose labels lost their names), disk/
(examples/disk: a program of files that INCLUDE each other, a file cut short
and a text) and sources/ (the example, a file with its name in upper case
and a file that is no tokenised file), with the programs of the build first
on PATH and TMPDIR inside the folder.  A recipe passes when its last command's status is the
one stated, it wrote something, every binary that it made is the example's
code (hello.bin, game.bin: the README's MD5, or where the recipe runs qm2asm
bin the MD5 of the example's code read from left to right that qm2asm.1
states) or the disk's (main.bin: the README's MD5 of the disk), no .asm file
holds a message, and no part of a file is left behind.

Usage: tests/recipes.py BUILD
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def readme_recipes(text):
    recipes = []
    for match in re.finditer(r"<!-- recipe(?:: status (\d+))? -->\n```sh\n(.*?)```", text, re.S):
        recipes.append((int(match.group(1) or 0), match.group(2)))
    return recipes


def unescape_roff(line):
    return (line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")
            .replace("\\(dq", '"'))


def manual_recipes(text):
    recipes = []
    examples = text[text.find(".SH EXAMPLES"):]
    for match in re.finditer(r'(?:\.\\" recipe: status (\d+)\n(?:\.[A-Z]+\n)*)?\.EX\n(.*?)\.EE', examples, re.S):
        lines = [unescape_roff(line) for line in match.group(2).splitlines()]
        recipes.append((int(match.group(1) or 0), "\n".join(lines) + "\n"))
    return recipes


def stated_md5(text, before):
    match = re.search(before + r"[^.]*?MD5 ([0-9a-f]{32})", text.replace("\n", " "), re.S)
    return match.group(1) if match else None


def make_folder(folder, build):
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(folder, "examples"))
    shutil.copy(os.path.join(ROOT, "examples", "hello.qm"), os.path.join(folder, "game.qm"))
    with open(os.path.join(ROOT, "examples", "hello.qm"), "rb") as example:
        cut = example.read()[:383]
    with open(os.path.join(folder, "game.asm"), "wb") as listing:
        listing.write(subprocess.run([os.path.join(build, "qm2txt")], input=cut,
                                     capture_output=True, check=True).stdout)
    shutil.copytree(os.path.join(ROOT, "examples", "disk"), os.path.join(folder, "disk"))
    os.mkdir(os.path.join(folder, "build"))
    for program in ("qm2txt", "qm2asm"):
        os.symlink(os.path.join(build, program), os.path.join(folder, "build", program))
    os.mkdir(os.path.join(folder, "sources"))
    shutil.copy(os.path.join(ROOT, "examples", "hello.qm"), os.path.join(folder, "sources", "game.qm"))
    shutil.copy(os.path.join(ROOT, "examples", "disk", "TEXT.QM"), os.path.join(folder, "sources", "TEXT.QM"))
    with open(os.path.join(folder, "sources", "broken.qm"), "w") as broken:
        broken.write("no tokenised file\n")


def snapshot(folder):
    return {path: os.stat(path).st_mtime_ns
            for path in glob.glob(os.path.join(folder, "**"), recursive=True)}


def problems(folder, before, code, status, want, out, script):
    found = []
    if status != want:
        found.append(f"status {status}, not {want}")
    made = {path for path, when in snapshot(folder).items() if before.get(path) != when}
    if not made and not out:
        found.append("wrote nothing")
    for path in sorted(made):
        name = os.path.basename(path)
        if name.endswith(".bin"):
            with open(path, "rb") as binary:
                md5 = hashlib.md5(binary.read()).hexdigest()
            expected = (code["main"] if name.lower() == "main.bin" else
                        code["bin"] if "qm2asm bin" in script else code["example"])
            if md5 != expected:
                found.append(f"{name} has MD5 {md5}, not {expected}")
        elif name.endswith(".asm") and os.path.isfile(path):
            with open(path, "rb") as source:
                if re.search(rb"^qm2(txt|asm): ", source.read(), re.M):
                    found.append(f"{name} holds a message")
        elif ".part" in name:
            found.append(f"{name} is left behind")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    with open(os.path.join(ROOT, "README.md")) as f:
        readme = f.read()
    with open(os.path.join(ROOT, "qm2asm.1")) as f:
        bin_md5 = stated_md5(f.read(), "read from left to right, has")
    code = {"example": stated_md5(readme, "assemble with no edit"),
            "main": stated_md5(readme, "these commands give the same"), "bin": bin_md5}
    if None in code.values():
        sys.exit("recipes: the README states no MD5 for the example or the disk, or qm2asm.1 none "
                 "for bin's code of the example")
    recipes = [("README.md", r) for r in readme_recipes(readme)]
    for page in ("qm2txt.1", "qm2asm.1"):
        with open(os.path.join(ROOT, page)) as f:
            recipes += [(page, r) for r in manual_recipes(f.read())]
    env = dict(os.environ, PATH=build + os.pathsep + os.environ["PATH"])
    failed = 0
    for where, (want, script) in recipes:
        with tempfile.TemporaryDirectory(prefix="qm2txt-recipe-") as folder:
            make_folder(folder, build)
            before = snapshot(folder)
            run = subprocess.run(["bash", "-c", script], cwd=folder, env=dict(env, TMPDIR=folder),
                                 capture_output=True)
            found = problems(folder, before, code, run.returncode, want, run.stdout, script)
        first = script.splitlines()[0]
        if found:
            failed += 1
            print(f"recipes: FAIL: {where}: {first}: {'; '.join(found)}")
            print(run.stderr.decode(errors="replace"))
        else:
            print(f"recipes: ok: {where}: {first}")
    print(f"recipes: {len(recipes) - failed} of {len(recipes)} recipes work as written")
    sys.exit(1 if failed or not recipes else 0)


if __name__ == "__main__":
    main()
