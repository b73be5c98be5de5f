"""How the check scripts assemble a source with each target's assembler: the
targets and their commands come from `qm2asm --list-targets`, which writes the
target table; assemble() gives the code from the ORG at $8000 on, or None where
the assembler refuses the source."""
import os
import shutil
import signal
import subprocess
from collections import namedtuple

ORIGIN = 0x8000

Target = namedtuple("Target", "name title package command shift_option writes")


def targets(build):
    """qm2asm's targets, in its order, by name: the forms that write source, not the code form."""
    listed = subprocess.run([os.path.join(build, "qm2asm"), "--list-targets"], stdout=subprocess.PIPE,
                            check=True).stdout.decode()
    table = {}
    for line in listed.splitlines():
        t = Target(*line.split("\t"))
        if t.writes == "source":
            table[t.name] = t
    return table


def programs(target):
    """The programs that the target's commands run, each of which must be installed."""
    return [part.split()[0] for part in target.command.split("&&")]


def installed(target):
    return all(shutil.which(p) for p in programs(target))


def command_without_option(target):
    """The commands as the assembler takes a source by default, without the shift's option."""
    if not target.shift_option:
        return target.command
    return target.command.replace(" " + target.shift_option, "")


# Far longer than any assembler takes on a test's source.
ASSEMBLER_SECONDS = 60


def assemble(target, source, out, include=None, command=None):
    """The code that the target's assembler makes of the source file, or None; the files that
    it includes are found in the folder `include`, where the assembler runs."""
    source, out = os.path.abspath(source), os.path.abspath(out)
    with subprocess.Popen(["sh", "-c", command or target.command, "sh", source, out, str(ORIGIN)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=include,
                          start_new_session=True) as run:
        try:
            status = run.wait(timeout=ASSEMBLER_SECONDS)
        except subprocess.TimeoutExpired:
            # An assembler that never ends (GNU as on a cycle of EQUs) refuses the source.
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            return None
    if status != 0 or not os.path.exists(out):
        return None
    with open(out, "rb") as code:
        return code.read()
