#!/usr/bin/env python3
"""Injects one system-call fault per run into qm2txt and checks how each run ends.

Usage: tests/fault_sweep.py BUILD_DIR [WORK_DIR]

A traced run with stack traces (strace -k) finds the calls that the program
makes from the first one made under its own main to the end of the process,
those made while it exits (stdio's last flush) included, as opposed to the
dynamic loader's before main, and numbers each one among the calls of its
name.  Then every such call, at every occurrence,
fails once in a run of its own, with each error that fits the call.  Inputs:
a small and a 1 MB generated program, as a named file, a redirected standard
input and a pipe; output to a file and to a pipe.

Every run must end in one of these ways, or the sweep fails:
  complete    status 0, the whole listing, nothing on standard error;
  refused     status 1, the message that fits where the fault was, and the
              usage line, on standard output;
  cut         status 1, "qm2txt: cannot write output" on standard error, and
              standard output a prefix of the listing;
  pipe-end    from a pipe, a read that returned 0 early: status 0 and the
              listing of the bytes received.
Each failing run is kept in WORK_DIR/failures.sh as a command that repeats it.
Without WORK_DIR the sweep works in a temporary folder, removed at the end
unless a run failed.  Exits with 77 (skipped) where strace cannot trace.
"""

import collections
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from collections import namedtuple

CALLS = ["openat", "read", "lseek", "newfstatat", "fstat", "mmap", "mremap", "brk", "write",
         "close", "ioctl"]
ERRORS = {
    "openat": ["EIO", "ENOMEM", "EINTR"],
    "read": ["EIO", "EINTR", "ENOMEM", "retval=0"],
    "lseek": ["ESPIPE", "EIO"],
    "newfstatat": ["EIO", "ENOMEM", "EBADF"],
    "fstat": ["EIO", "ENOMEM", "EBADF"],
    "mmap": ["ENOMEM"],
    "mremap": ["ENOMEM"],
    "write": ["EIO", "ENOSPC", "EPIPE", "EINTR", "EBADF"],
    "close": ["EIO", "EINTR", "EBADF"],
    "ioctl": ["EIO", "EBADF"],
}
# A traced call of the program's own, and the same call with the phase of the run it fell in.
Call = namedtuple("Call", "name when fd result brk")
PhasedCall = namedtuple("PhasedCall", "name when phase fd brk")
# The programs' message texts by name, and the usage line, as tests/print_messages prints them.
TEXTS = {}
SYSCALL = re.compile(r"^(\w+)\(([^,)]*)")
RESULT = re.compile(r"\) += (-?\d+|0x[0-9a-f]+)")


def shell_command(program, source, output, inputs_dir):
    """The shell command of one configuration; {strace} stands for the tracer's words.  The
    program's own status goes to "$STATUS", whatever else the pipeline does."""
    path = shlex.quote(os.path.join(inputs_dir, source[1]))
    run = {"named": f"{program} {path}", "redirect": f"{program} <{path}",
           "pipe": program}[source[0]]
    command = f"({{strace}} {run}; echo $? >\"$STATUS\")"
    if source[0] == "pipe":
        command = f"cat {path} 2>/dev/null | {command}"
    return command + (" | cat >\"$OUT\"" if output == "pipe" else " >\"$OUT\"")


def run_shell(command, strace_words, work):
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        out, status = os.path.join(tmp, "out"), os.path.join(tmp, "status")
        env = dict(os.environ, OUT=out, STATUS=status)
        p = subprocess.run(["bash", "-c", command.replace("{strace}", strace_words)], env=env,
                           capture_output=True, timeout=120)
        with open(out, "rb") as f, open(status) as g:
            return int(g.read()), f.read(), p.stderr


def own_calls(trace):
    """(name, occurrence among calls of that name, first argument, result, break before) of
    each call from the first one made under main to the end; the last is the program break
    before a brk call."""
    calls, counts, current, brk, in_main = [], collections.Counter(), None, None, False
    for line in trace.splitlines():
        if line.startswith(" > "):
            in_main = in_main or "(main+" in line
            if current is not None and in_main:
                calls.append(current)
                current = None
            continue
        if in_main and current is not None:
            calls.append(current)
            current = None
        m = SYSCALL.match(line)
        if m is None or m.group(1) not in CALLS:
            current = None
            continue
        name = m.group(1)
        counts[name] += 1
        results = RESULT.findall(line)
        result = int(results[-1], 0) if results else None
        current = Call(name, counts[name], m.group(2), result, brk)
        if name == "brk":
            brk = result
    return calls


def faults(name, argument, brk):
    """The faults to inject into a call, as strace's inject options; brk's are not in ERRORS."""
    if name == "brk":
        # The kernel refuses to move the break by returning the old one, never an error code.
        return [f"retval={brk}"] if argument != "NULL" and brk is not None else []
    return [e if "=" in e else f"error={e}" for e in ERRORS[name]]


def phases(calls, source_kind):
    """The phase of each call: open (of a named file), before (the first read), magic (that
    read), load (up to closing the input) or output."""
    input_fd = None if source_kind == "named" else "0"
    phase = "open" if source_kind == "named" else "before"
    result = []
    for call in calls:
        this = phase
        if phase == "open" and call.name == "openat":
            input_fd, phase = str(call.result), "before"
        elif phase == "before" and call.name == "read" and call.fd == input_fd:
            this, phase = "magic", "load"
        elif phase == "load" and call.name == "close" and call.fd == input_fd:
            phase = "output"
        result.append(PhasedCall(call.name, call.when, this, call.fd, call.brk))
    return result


# The message of a run refused in each phase.
REFUSALS = {"open": "cannot_open_file", "magic": "not_qelmar2_file", "load": "cannot_read_file"}


def read_texts(build):
    printed = subprocess.run([os.path.join(build, "tests", "print_messages")], capture_output=True,
                             check=True, text=True).stdout
    TEXTS.update(line.split("\t", 1) for line in printed.splitlines())


def bytes_received(trace):
    """Bytes that reads on standard input returned before the injected one."""
    total = 0
    for line in trace.splitlines():
        m = SYSCALL.match(line)
        if m and m.group(1) == "read" and m.group(2) == "0":
            if "(INJECTED)" in line:
                return total
            results = RESULT.findall(line)
            total += max(int(results[-1], 0), 0) if results else 0
    return total


def injector(log, name, fault, when):
    """strace's words that make one call fail once, with the address space laid out alike."""
    return f"setarch -R strace -o {log} -e trace={name} -e inject={name}:{fault}:when={when}"


def outcome(status, out, err, listing, phase, pipe_listing):
    if status == 0 and out == listing and err == b"":
        return "complete"
    if phase in REFUSALS and status == 1 and err == b"" and \
            out == f"qm2txt: {TEXTS[REFUSALS[phase]]}\n{TEXTS['usage']}\n".encode():
        return "refused"
    if phase == "output" and status == 1 and err == f"qm2txt: {TEXTS['cannot_write_output']}\n".encode() and \
            listing.startswith(out):
        return "cut"
    if pipe_listing is not None and status == 0 and err == b"" and out == pipe_listing:
        return "pipe-end"
    return None


def main():
    build = os.path.abspath(sys.argv[1])
    read_texts(build)
    if subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True).returncode != 0:
        print("skipped: strace cannot trace here (a container without ptrace?)")
        return 77
    if len(sys.argv) > 2:
        return sweep(build, os.path.abspath(sys.argv[2]))
    base = os.environ.get("TEST_TMPDIR") or None
    work = tempfile.mkdtemp(prefix="qm2txt-sweep-", dir=base)
    status = sweep(build, work)
    if status == 0:
        shutil.rmtree(work)
    return status


def sweep(build, work):
    os.makedirs(work, exist_ok=True)
    program = shlex.quote(os.path.join(build, "qm2txt"))
    inputs = os.path.join(work, "inputs")
    os.makedirs(inputs, exist_ok=True)
    for name, lines, seed in (("small.qm", 200, 7), ("large.qm", 72000, 3)):
        subprocess.run([os.path.join(build, "tests", "support", "make_program"), str(lines), str(seed),
                        os.path.join(inputs, name)], check=True)
    listings = {name: subprocess.run([os.path.join(build, "qm2txt"), os.path.join(inputs, name)],
                                     capture_output=True, check=True).stdout
                for name in ("small.qm", "large.qm")}
    print(f"sweep: inputs of {os.path.getsize(os.path.join(inputs, 'small.qm'))} and "
          f"{os.path.getsize(os.path.join(inputs, 'large.qm'))} bytes")

    jobs = []
    for size in ("small.qm", "large.qm"):
        for kind in ("named", "redirect", "pipe"):
            for output in ("file", "pipe"):
                command = shell_command(program, (kind, size), output, inputs)
                trace_file = os.path.join(work, f"trace-{size}-{kind}-{output}.log")
                tracer = f"setarch -R strace -k -o {trace_file} -e trace={','.join(CALLS)}"
                run_shell(command, tracer, work)
                with open(trace_file) as f:
                    for name, when, phase, argument, brk in phases(own_calls(f.read()), kind):
                        for fault in faults(name, argument, brk):
                            jobs.append((command, size, kind, name, when, phase, fault))

    if not jobs:
        print("sweep: no call was traced to main; strace -k cannot unwind this build "
              "(a static one?): sweep a dynamically linked build", file=sys.stderr)
        return 1

    def attempt(job):
        command, size, kind, name, when, phase, fault = job
        with tempfile.NamedTemporaryFile(dir=work, suffix=".log") as log:
            status, out, err = run_shell(command, injector(log.name, name, fault, when), work)
            trace = open(log.name).read()
        pipe_listing = None
        if kind == "pipe" and name == "read" and fault == "retval=0":
            with open(os.path.join(inputs, size), "rb") as f:
                head = f.read(bytes_received(trace))
            pipe_listing = subprocess.run([os.path.join(build, "qm2txt")], input=head,
                                          capture_output=True).stdout
        ended = outcome(status, out, err, listings[size], phase, pipe_listing)
        repeat = command.replace("{strace}", injector("/dev/null", name, fault, when))
        return job, ended, f"OUT=/tmp/qm2txt.out STATUS=/tmp/qm2txt.status; {repeat}"

    by_call = collections.defaultdict(collections.Counter)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for job, ended, repeat in pool.map(attempt, jobs):
            by_call[job[3]][ended or "WRONG"] += 1
            if ended is None:
                failures.append(repeat)

    kinds = ["complete", "refused", "cut", "pipe-end", "WRONG"]

    def row(label, cells):
        print("sweep: " + label.ljust(11) + "".join(str(c).rjust(10) for c in cells))

    print(f"sweep: {len(jobs)} runs")
    row("call", kinds)
    for name in CALLS:
        if by_call[name]:
            row(name, (by_call[name][k] for k in kinds))
        else:
            print("sweep: " + name.ljust(11) + "not called by the program".rjust(50))
    totals = sum(by_call.values(), collections.Counter())
    row("all", (totals[k] for k in kinds))
    with open(os.path.join(work, "failures.sh"), "w") as f:
        f.write("".join(line + "\n" for line in failures))
    if failures:
        print(f"sweep: {len(failures)} runs ended wrongly; each is repeated by a line of "
              f"{work}/failures.sh", file=sys.stderr)
        for line in failures[:10]:
            print("  " + line, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
