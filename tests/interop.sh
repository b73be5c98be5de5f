#!/usr/bin/env bash
# Assembles qm2txt's listings with pasmo, z80asm and GNU as for the Z80, and
# checks what the README says of them:
#   1. the listing of a program of one instruction of each kind gives, in
#      every assembler, the machine code written beside it (tests/make_interop);
#   2. examples/hello.asm is rejected as it stands, and after the README's one
#      fix per assembler gives the same bytes in all three;
#   3. every construct in the README's table still does what the table says.
# An assembler that is not installed is skipped, and said to be.
# Usage: tests/interop.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "interop: FAIL: $*"; failures=$((failures + 1)); }

# GNU as places ORG as an offset in its section: objcopy writes ORIGIN bytes
# of padding before the code, which are dropped here.
readonly ORIGIN=$((0x8000))
assemble() { # assembler source binary
    case $1 in
    pasmo) pasmo "$2" "$3" ;;
    z80asm) z80asm -o "$3" "$2" ;;
    gnu-as)
        z80-unknown-coff-as -o "$3.o" "$2" && z80-unknown-coff-ld -o "$3.elf" "$3.o" &&
            z80-unknown-coff-objcopy -O binary "$3.elf" "$3.raw" &&
            tail -c +$((ORIGIN + 1)) "$3.raw" >"$3"
        ;;
    esac
}

assemblers=()
for tool in pasmo:pasmo z80asm:z80asm gnu-as:z80-unknown-coff-as; do
    name=${tool%%:*} command=${tool#*:}
    if command -v "$command" >/dev/null; then
        assemblers+=("$name")
    else
        echo "interop: SKIPPED $name: $command is not installed"
    fi
done
[ ${#assemblers[@]} -gt 0 ] || { echo "interop: no assembler installed: nothing checked"; exit 77; }
echo "interop: pasmo $(dpkg-query -W -f '${Version}' pasmo 2>/dev/null || echo '?')," \
    "z80asm $(dpkg-query -W -f '${Version}' z80asm 2>/dev/null || echo '?')," \
    "GNU as $(dpkg-query -W -f '${Version}' binutils-z80 2>/dev/null || echo '?')"

# The listing line and code of the instruction holding byte N (from 1) of the code.
instruction_at() {
    local at=$(($1 - 1 + ORIGIN)) line="" code="" n a c
    while read -r n a c; do
        [ $((16#$a)) -le "$at" ] || break
        line=$n code=$c
    done <interop.map
    echo "$line $code"
}

# 1. Machine code against the Z80's instruction set.
"$build/tests/make_interop" .
"$build/qm2txt" interop.qm >interop.asm
printf '\tNOP\t\n' >interop.inc
echo "interop: fixture of $(wc -l <interop.map) instructions, $(stat -c %s interop.bin) bytes"
for asm in "${assemblers[@]}"; do
    if ! assemble "$asm" interop.asm "interop.$asm.bin" >"$asm.log" 2>&1; then
        fail "$asm rejects the fixture's listing: $(head -3 "$asm.log")"
    elif ! cmp -s "interop.$asm.bin" interop.bin; then
        at=$(cmp "interop.$asm.bin" interop.bin 2>&1 | sed -n 's/.* byte \([0-9]*\).*/\1/p' || true)
        read -r line code < <(instruction_at "${at:-1}")
        fail "$asm: wrong code at listing line $line ($(sed -n "${line}p" interop.asm)): want $code"
    else
        echo "interop: ok $asm: the fixture's machine code"
    fi
done

# 2. The example: rejected as listed, the same bytes after one fix each.
declare -A fix=([pasmo]='SIZE MOD 256' [z80asm]='SIZE&255' [gnu-as]='SIZE % 256')
first=""
for asm in "${assemblers[@]}"; do
    if assemble "$asm" "$root/examples/hello.asm" "hello.$asm.bin" >/dev/null 2>&1; then
        fail "$asm now accepts examples/hello.asm as listed"
    fi
    sed "s/SIZEMOD256/${fix[$asm]//&/\\&}/" "$root/examples/hello.asm" >"hello.$asm.asm"
    if ! assemble "$asm" "hello.$asm.asm" "hello.$asm.bin" >/dev/null 2>&1; then
        fail "$asm rejects examples/hello.asm after the fix '${fix[$asm]}'"
    elif [ -n "$first" ] && ! cmp -s "hello.$asm.bin" "hello.$first.bin"; then
        fail "$asm gives other bytes for examples/hello.asm than $first"
    else
        first=${first:-$asm}
        echo "interop: ok $asm: examples/hello.asm after '${fix[$asm]}': $(stat -c %s "hello.$asm.bin") bytes"
    fi
done

# 3. The README's table: a construct, then what pasmo, z80asm and GNU as make
#    of it: the code in hex, "nothing" for no code, or "rejected".  K is $35.
cells=0
declare -A want
while IFS='@' read -r mnemonic operands want[pasmo] want[z80asm] want[gnu-as]; do
    [ -n "$mnemonic" ] || continue
    printf '\tORG\t$8000\nK:\tEQU\t$35\nSYM:\tEQU\t1\n\t%s\t%s\n\tEND\t\n' "$mnemonic" "$operands" >row.asm
    for asm in "${assemblers[@]}"; do
        rm -f row.bin
        if assemble "$asm" row.asm row.bin >/dev/null 2>&1; then
            got=$(od -An -tx1 -v row.bin | tr -d ' \n')
            got=${got:-nothing}
        else
            got=rejected
        fi
        cells=$((cells + 1))
        [ "$got" = "${want[$asm]}" ] ||
            fail "$asm: '$mnemonic $operands' gives $got, the README says ${want[$asm]}"
    done
done <<'ROWS'
LD@A,5AND3@rejected@rejected@rejected
LD@A,5 AND 3@3e01@4a@rejected
LD@A,KAND$0F@rejected@4a@rejected
LD@A,K AND $0F@3e05@4a@rejected
LD@A,K&15@rejected@3e05@3e05
LD@A,K MOD 16@3e05@4a@rejected
LD@A,K%16@rejected@4a@3e05
LD@A,5^3@rejected@3e06@3e06
LD@A,5 XOR 3@3e06@4a@rejected
LD@A,5OR3@rejected@rejected@rejected
LD@A,5 OR 3@3e07@4a@rejected
LD@A,5|3@3e07@3e07@3e07
LD@A,5 MOD 3@3e02@4a@rejected
LD@A,5%3@3e02@4a@3e02
DM@"AB"@rejected@4142@rejected
DEFM@"AB"@4142@4142@4142
GLOBAL@SYM@rejected@rejected@nothing
???@@nothing@rejected@rejected
???@A@rejected@rejected@rejected
EX@AF,AF@rejected@rejected@08
EX@AF,AF'@08@08@08
DB@"A\nB"@410a42@410a42@415c6e42
ROWS
echo "interop: $cells cells of the README's table checked"

if [ "$failures" -gt 0 ]; then
    echo "interop: $failures checks failed"
    exit 1
fi
echo "interop: all checks passed"
