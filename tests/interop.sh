#!/usr/bin/env bash
# Assembles qm2txt's listings with one assembler (pasmo, z80asm or GNU as for
# the Z80) and checks what the README says of it:
#   1. the listing of a program of one instruction of each kind gives the
#      machine code written beside it (tests/make_interop), and as many
#      instructions as the README says;
#   2. examples/hello.asm is rejected as it stands, and after the README's one
#      fix for this assembler gives the bytes that the README gives;
#   3. every row of the README's table of lines still gives what it says.
# Exits with 77, which CTest reports as skipped, if the assembler is missing.
# Usage: tests/interop.sh BUILD_DIR ASSEMBLER
#        tests/interop.sh BUILD_DIR ASSEMBLER --measure   prints the table's column as measured
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
asm=$2
measure=${3:-}
readme=$root/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "interop: FAIL: $asm: $*"; failures=$((failures + 1)); }

declare -A command=([pasmo]=pasmo [z80asm]=z80asm [gnu-as]=z80-unknown-coff-as)
declare -A package=([pasmo]=pasmo [z80asm]=z80asm [gnu-as]=binutils-z80)
declare -A column=([pasmo]=3 [z80asm]=4 [gnu-as]=5)
[ -n "${command[$asm]:-}" ] || { echo "interop: no such assembler: $asm"; exit 2; }
if ! command -v "${command[$asm]}" >/dev/null; then
    echo "skipped: ${command[$asm]} is not installed (Debian: apt-get install ${package[$asm]})"
    exit 77
fi
echo "interop: $asm from ${package[$asm]} $(dpkg-query -W -f '${Version}' "${package[$asm]}" 2>/dev/null || echo '?')"

# GNU as places ORG as an offset in its section: objcopy writes ORIGIN bytes
# of padding before the code, which are dropped here.
readonly ORIGIN=$((0x8000))
assemble() { # source binary
    case $asm in
    pasmo) pasmo "$1" "$2" ;;
    z80asm) z80asm -o "$2" "$1" ;;
    gnu-as)
        z80-unknown-coff-as -o "$2.o" "$1" && z80-unknown-coff-ld -o "$2.elf" "$2.o" &&
            z80-unknown-coff-objcopy -O binary "$2.elf" "$2.raw" &&
            tail -c +$((ORIGIN + 1)) "$2.raw" >"$2"
        ;;
    esac
}
hex_of() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# A figure that the README states in a sentence, found by the words around it;
# the sentence may be broken across lines.
readme_figure() { # text before, text after
    { tr '\n' ' ' <"$readme" | grep -o "$1 [0-9][0-9]* $2" || true; } | head -1 | grep -o '[0-9][0-9]*' | tail -1 || true
}

# The listing line and code of the instruction holding byte N (from 1) of the code.
instruction_at() {
    local at=$(($1 - 1 + ORIGIN)) line="" code="" n a c
    while read -r n a c; do
        [ $((16#$a)) -le "$at" ] || break
        line=$n code=$c
    done <interop.map
    echo "$line $code"
}

check_instructions() {
    "$build/tests/make_interop" .
    "$build/qm2txt" interop.qm >interop.asm
    printf '\tNOP\t\n' >interop.inc
    local count stated
    count=$(wc -l <interop.map)
    stated=$(readme_figure "of each kind that the three share," "in all")
    [ "$count" = "$stated" ] || fail "the check's program has $count instructions, the README says ${stated:-nothing}"
    if ! assemble interop.asm interop.out.bin >assemble.log 2>&1; then
        fail "rejects the check's program: $(head -3 assemble.log)"
    elif ! cmp -s interop.out.bin interop.bin; then
        local at line code
        at=$(cmp interop.out.bin interop.bin 2>&1 | sed -n 's/.* byte \([0-9]*\).*/\1/p' || true)
        read -r line code < <(instruction_at "${at:-1}")
        fail "wrong code at listing line $line ($(sed -n "${line}p" interop.asm)): want $code"
    else
        echo "interop: ok: the machine code of $count instructions"
    fi
}

check_example() {
    declare -A fix=([pasmo]='SIZE MOD 256' [z80asm]='SIZE&255' [gnu-as]='SIZE % 256')
    if assemble "$root/examples/hello.asm" hello.bin >/dev/null 2>&1; then
        fail "now accepts examples/hello.asm as listed"
    fi
    sed "s/SIZEMOD256/${fix[$asm]//&/\\&}/" "$root/examples/hello.asm" >hello.asm
    local size md5 stated_size stated_md5
    stated_size=$(readme_figure "assembles to the same" "bytes in all")
    stated_md5=$({ grep -o 'MD5 [0-9a-f]\{32\}' "$readme" || true; } | head -1 | cut -c5-)
    if ! assemble hello.asm hello.bin >/dev/null 2>&1; then
        fail "rejects examples/hello.asm after the fix '${fix[$asm]}'"
        return
    fi
    size=$(stat -c %s hello.bin)
    md5=$(md5sum <hello.bin | cut -c1-32)
    [ "$size" = "$stated_size" ] && [ "$md5" = "$stated_md5" ] ||
        fail "examples/hello.asm after '${fix[$asm]}' gives $size bytes, MD5 $md5; the README says ${stated_size:-?} bytes, MD5 ${stated_md5:-?}"
    echo "interop: ok: examples/hello.asm after '${fix[$asm]}': $size bytes, MD5 $md5"
}

# The README's table of lines: each row is a listing line, then what each
# assembler makes of it: the code in hex, "nothing" for no code, or
# "rejected".  In a line, <LF>, <CR>, <NUL>, <1A> and <TAB> stand for those
# bytes; the line's first space separates the mnemonic from the operands.
table_rows() {
    sed -n '/<!-- interop table start -->/,/<!-- interop table end -->/p' "$readme" |
        grep '^| `' | sed 's/\\|/\x01/g'
}

raw_line() { # the line as its cell shows it
    local line=$1
    line=${line//$'\x01'/|}
    line=${line//<LF>/$'\n'}
    line=${line//<CR>/$'\r'}
    line=${line//<TAB>/$'\t'}
    line=${line//<1A>/$'\x1a'}
    printf '%s' "$line"
}

check_table() {
    local cells=0 row line want got mnemonic operands
    while IFS= read -r row; do
        line=$(cut -d'|' -f2 <<<"$row" | sed 's/^ *`//; s/` *$//')
        want=$(cut -d'|' -f"${column[$asm]}" <<<"$row" | tr -d ' *')
        mnemonic=${line%% *}
        operands=${line#"$mnemonic"}
        operands=${operands# }
        {
            printf '\tORG\t$8000\nK:\tEQU\t$35\nSYM:\tEQU\t1\n\t%s\t' "$mnemonic"
            raw_line "$operands" | sed 's/<NUL>/\x00/g'
            printf '\n\tEND\t\n'
        } >row.asm
        rm -f row.bin
        if assemble row.asm row.bin >/dev/null 2>&1; then
            got=$(hex_of row.bin)
            got=${got:-nothing}
        else
            got=rejected
        fi
        cells=$((cells + 1))
        if [ -n "$measure" ]; then
            echo "$line => $got"
        elif [ "$got" != "$want" ]; then
            fail "'$line' gives $got, the README says $want"
        fi
    done < <(table_rows)
    [ "$cells" -gt 0 ] || fail "no table of lines found in the README"
    echo "interop: $cells rows of the README's table checked"
}

if [ -n "$measure" ]; then
    check_table
    exit 0
fi
check_instructions
check_example
check_table
if [ "$failures" -gt 0 ]; then
    echo "interop: $asm: $failures checks failed"
    exit 1
fi
echo "interop: $asm: all checks passed"
