"""How the check scripts assemble a source with each target's assembler, as the
README gives the commands: the code from the ORG at $8000 on, or None where
the assembler refuses the source."""
import os
import subprocess

ORIGIN = 0x8000

# Each target's commands, which must all be installed for its checks.
COMMANDS = {
    "pasmo": ["pasmo"],
    "z80asm": ["z80asm"],
    "gnu-as": ["z80-unknown-coff-as", "z80-unknown-coff-ld", "z80-unknown-coff-objcopy",
               "z80-unknown-coff-objdump"],
}


def succeeds(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def assemble(target, source, out, include=None):
    """The code that the target's assembler makes of the source file, or None; the files
    that it includes are looked for in the folder `include`, as the README's commands do."""
    where = ["-I", include] if include else []
    if target == "pasmo":
        ok = succeeds(["pasmo"] + where + [source, out])
    elif target == "z80asm":
        ok = succeeds(["z80asm"] + where + ["-o", out, source])
    else:
        # GNU as places ORG as an offset in its section: the binary starts ORIGIN bytes early.
        ok = (succeeds(["z80-unknown-coff-as", "-march=z80+sli"] + where + ["-o", out + ".o", source])
              and succeeds(["z80-unknown-coff-ld", "-o", out + ".elf", out + ".o"])
              and succeeds(["z80-unknown-coff-objcopy", "-O", "binary", out + ".elf", out + ".raw"]))
        if ok:
            with open(out + ".raw", "rb") as raw:
                return raw.read()[ORIGIN:]
    if not ok or not os.path.exists(out):
        return None
    with open(out, "rb") as code:
        return code.read()
