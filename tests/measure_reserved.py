#!/usr/bin/env python3
"""Measures the words that an assembler does not take as a symbol's name.

Each candidate (every register, pair, index half, condition, directive and
operator word that the three assemblers know, $, ".", and the Z80's
mnemonics, in upper and lower case; at most six characters, as a qelmar2 name
has) is tried as a symbol defined by EQU before its use and after it, and as
a label before and after, in lines of every kind of operand.  A candidate is
reserved where any of them is refused or gives other code than the name's
value.  The check then compares the words measured with the table in
convert/target.cpp (tests/print_reserved), compared without regard to case, and
checks that the assembler tells names apart by their case, as qelmar2 does.

Usage: tests/measure_reserved.py BUILD ASSEMBLER   (one of qm2asm --list-targets)
       ... --print   prints the words measured, for the table
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree
from assemblers import ORIGIN, assemble, targets


MNEMONICS = """LD JR DJNZ CALL RET JP INC DEC PUSH POP RST IN OUT IM EX ADD ADC SUB SBC AND XOR
OR CP RLC RRC RL RR SLA SRA SRL SLL SLI BIT RES SET CPD CPDR CPI CPIR IND INDR INI INIR LDD LDDR
LDI LDIR OUTD OTDR OUTI OTIR NEG RETI RETN RLD RRD CCF CPL DAA DI EI EXX HALT NOP RLA RLCA RRA
RRCA SCF""".split()
REGISTERS = """A B C D E H L I R F BC DE HL SP IX IY AF PC IXH IXL IYH IYL XH XL YH YL HX LX HY LY
NZ Z NC PO PE P M""".split()
WORDS = """ORG EQU END DB DW DS DM DEFB DEFW DEFS DEFM DEFL GLOBAL PUBLIC EXTERN IF ELSE ENDIF MACRO
ENDM REPT IRP IRPC LOCAL PROC ENDP EXITM NUL INCBIN ASEG CSEG DSEG AND OR XOR MOD NOT SHL SHR
HIGH LOW EQ NE LT GT LE GE NAME TITLE""".split()
SIGNS = ["$", "."]


def candidates():
    words = []
    for word in MNEMONICS + REGISTERS + WORDS + SIGNS:
        for w in (word, word.lower()):
            if len(w) <= 6 and w not in words:
                words.append(w)
    return words


def assembled(assembler, source, work):
    path = os.path.join(work, "t.asm")
    with open(path, "w") as f:
        f.write(source)
    out = os.path.join(work, "t.bin")
    for stale in (out, out + ".raw"):
        if os.path.exists(stale):
            os.remove(stale)
    return assemble(assembler, path, out)


# The uses of a symbol of value 5, and their code.
USES = [("LD\tA,{}", "3e05"), ("LD\tHL,{}", "210500"), ("DW\t{}", "0500"), ("JP\t{}", "c30500"),
        ("CALL\t{}", "cd0500"), ("LD\tA,(IX+{})", "dd7e05"), ("XOR\t{}", "ee05"),
        ("LD\tSP,{}", "310500"), ("OR\t{}", "f605"), ("LD\tB,{}", "0605"),
        ("LD\tHL,{paren}({})+0", "210500"), ("LD\tA,{paren}({})-0", "3e05")]

def programs(name, paren):
    """Each way of defining and using the name, with the code that it means; paren is what
    qm2asm writes before an operand that starts with "(" (tests/print_reserved)."""
    uses = "".join(f"\t{u.format(name, paren=paren)}\n" for u, _ in USES)
    code = "".join(c for _, c in USES)
    equ = f"{name}:\tEQU\t5\n"
    yield f"\tORG\t${ORIGIN:04X}\n{equ}{uses}\tEND\n", code
    yield f"\tORG\t${ORIGIN:04X}\n{uses}{equ}\tEND\n", code
    label_uses = f"\tDW\t{name}\n\tJP\t{name}\n"
    label_code = f"{ORIGIN + 5:04x}"
    label_code = label_code[2:] + label_code[:2]
    yield (f"\tORG\t${ORIGIN:04X}\n{label_uses}{name}:\tNOP\n\tEND\n",
           label_code + "c3" + label_code + "00")
    label_code = f"{ORIGIN:04x}"
    label_code = label_code[2:] + label_code[:2]
    yield (f"\tORG\t${ORIGIN:04X}\n{name}:\tNOP\n{label_uses}\tEND\n",
           "00" + label_code + "c3" + label_code)


def measured(assembler, paren):
    reserved = set()
    with tempfile.TemporaryDirectory(prefix="qm2asm-reserved-") as work:
        for name in candidates():
            for source, code in programs(name, paren):
                made = assembled(assembler, source, work)
                if made is None or made.hex() != code:
                    reserved.add(name.upper())
                    break
    return reserved


def tells_case_apart(assembler):
    """Whether buf and BUF are two names to the assembler, as they are to qelmar2: qm2asm names
    nothing for names that differ only in case, which holds only while this does."""
    source = f"\tORG\t${ORIGIN:04X}\nbuf:\tEQU\t1\nBUF:\tEQU\t2\n\tDB\tbuf,BUF\n\tEND\n"
    with tempfile.TemporaryDirectory(prefix="qm2asm-case-") as work:
        made = assembled(assembler, source, work)
    return made is not None and made.hex() == "0102"


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    build, name = argv[0], argv[1]
    known = targets(build)
    if name not in known:
        print(f"reserved: qm2asm writes for no {name}: {', '.join(known)}")
        return 2
    assembler = known[name]
    listed = subprocess.run([os.path.join(build, "tests", "print_reserved"), name],
                            stdout=subprocess.PIPE, check=True).stdout.decode().split("\n")
    first, rest, paren, table = listed[0], listed[1], listed[2], {w.upper() for w in listed[3:] if w}
    words = measured(assembler, paren)
    if "--print" in argv:
        print(" ".join(sorted(words)))
        return 0
    # A name that the target cannot spell is renamed whatever the table says.
    spelt = lambda w: w[0] in first and all(c in rest for c in w[1:])
    words = {w for w in words if spelt(w)}
    tried = {w.upper() for w in candidates() if spelt(w)}
    missing = sorted(words - table)
    extra = sorted((table & tried) - words)
    print(f"reserved: {name}: {len(tried)} candidates, {len(words)} reserved as measured")
    if missing:
        print(f"reserved: FAIL: {name} reserves, and the table lacks: {' '.join(missing)}")
    if extra:
        print(f"reserved: FAIL: the table reserves, and {name} takes: {' '.join(extra)}")
    apart = tells_case_apart(assembler)
    print(f"reserved: {name}: buf and BUF are " + ("two names" if apart else "FAIL: one name"))
    return 1 if missing or extra or not apart else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
