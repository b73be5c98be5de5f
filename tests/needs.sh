#!/bin/sh
# Runs a check, or skips it when a command that it needs is missing: prints
# the reason and exits with 77, which CTest reports as skipped.
# Usage: tests/needs.sh "COMMAND:PACKAGE ..." CHECK [ARGS...]
for need in $1; do
    command -v "${need%%:*}" >/dev/null 2>&1 && continue
    echo "skipped: ${need%%:*} is not installed (Debian: apt-get install ${need#*:})"
    exit 77
done
shift
exec "$@"
