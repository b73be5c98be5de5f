#!/usr/bin/env python3
"""Runs a command with its standard output on a pseudo-terminal in raw mode,
so that the terminal changes no byte, and writes what the command wrote to
this script's standard output; exits with the command's status.

Usage: tests/on_terminal.py COMMAND [ARGS...]"""
import os
import pty
import sys
import tty

pid, fd = pty.fork()
if pid == 0:
    tty.setraw(1)
    os.execvp(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
