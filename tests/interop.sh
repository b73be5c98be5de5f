#!/usr/bin/env bash
# Assembles qm2txt's listings with one assembler (pasmo, z80asm or GNU as for
# the Z80) and checks what the README says of it:
#   1. the listing of a program of one instruction of each kind gives the
#      machine code written beside it (tests/make_interop), and as many
#      instructions as the README says;
#   2. examples/hello.asm is rejected as it stands, and after the README's one
#      fix for this assembler gives the bytes that the README gives;
#   3. every row of the table of lines in docs/assemblers.md still gives
#      what it says;
#   4. qm2asm's source for this assembler assembles with no edit: the
#      example to the README's bytes, with its one uncertain line named as a
#      warning and status 0; the check's program to its machine code; a
#      line of each rule to the code it means; every line that it cannot
#      write stops the assembler, with status 2; and generated programs agree in every
#      assembler wherever no line is named (tests/interop.sh BUILD agree).
# CTest runs it through tests/needs.sh, which skips it where the assembler is missing.
# Usage: tests/interop.sh BUILD_DIR ASSEMBLER
#        tests/interop.sh BUILD_DIR ASSEMBLER --measure   prints the table's column as measured
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
asm=$2
measure=${3:-}
readme=$root/README.md
reference=$root/docs/assemblers.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "interop: FAIL: $asm: $*"; failures=$((failures + 1)); }

# The assemblers that qm2asm writes for, from its table (qm2asm --list-targets):
# for each the commands that assemble, its Debian package and the option for
# the undocumented shift; and its column in the table of lines of
# docs/assemblers.md, found by its title.
declare -A command=() package=() option=() column=() title_of=()
targets=()
header=$(grep -m1 '^| the line |' "$reference" || true)
# A tab is white space to read, so the last field, "source" or "code", is cut
# off first, keeping an empty shift option apart.
while IFS= read -r line; do
    [ "${line%$'\t'source}" != "$line" ] || continue
    IFS=$'\t' read -r name title pkg commands shift_option <<<"${line%$'\t'source}"
    targets+=("$name")
    command[$name]=$commands package[$name]=$pkg option[$name]=$shift_option
    column[$name]=$(awk -F'|' -v title="$title" '{ for (i = 2; i < NF; i++) { c = $i; gsub(/^ +| +$/, "", c); if (c == title) print i } }' <<<"$header")
    title_of[$name]=$title
    [ -n "${column[$name]}" ] || { echo "interop: docs/assemblers.md's table of lines has no column for $title"; exit 2; }
done < <("$build/qm2asm" --list-targets)
[ ${#targets[@]} -gt 0 ] || { echo "interop: qm2asm --list-targets gives no assemblers"; exit 2; }
[ -n "${command[$asm]:-}" ] || [ "$asm" = agree ] || { echo "interop: no such assembler: $asm"; exit 2; }
[ "$asm" = agree ] || echo "interop: $asm from ${package[$asm]} $(dpkg-query -W -f '${Version}' "${package[$asm]}" 2>/dev/null || echo '?')"

# The commands, with $1 the source, $2 the code and $3 the address of its ORG;
# GNU as's keep the code from the ORG on.  Without $sli, as the assembler
# takes a source by default: without the option for the undocumented shift.
readonly ORIGIN=$((0x8000))
assemble() { # source binary [assembler]
    local t=${3:-$asm}
    local commands=${command[$t]}
    [ -n "${sli:-}" ] || [ -z "${option[$t]}" ] || commands=${commands// "${option[$t]}"/}
    sh -c "$commands" sh "$1" "$2" "$ORIGIN"
}
hex_of() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# A figure that docs/assemblers.md states in a sentence, found by the words around it;
# the sentence may be broken across lines.
readme_figure() { # text before, text after
    { tr '\n' ' ' <"$reference" | grep -o "$1 [0-9][0-9]* $2" || true; } | head -1 | grep -o '[0-9][0-9]*' | tail -1 || true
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
    mkdir -p tokenised
    "$build/tests/make_interop" .
    "$build/qm2txt" interop.qm >interop.asm
    printf '\tNOP\t\n' >nop.inc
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
    # docs/assemblers.md's fix for each assembler: "`SIZE MOD 256` for pasmo, ...".
    declare -A fix=()
    fix[$asm]=$({ tr '\n' ' ' <"$reference" | grep -o 'With these fixes.\{0,400\}' | grep -o "\`[^\`]*\` for ${title_of[$asm]}\b" || true; } | head -1 | sed 's/^`\([^`]*\)`.*/\1/')
    [ -n "${fix[$asm]}" ] || { fail "docs/assemblers.md gives no fix of examples/hello.asm for ${title_of[$asm]}"; return; }
    if assemble "$root/examples/hello.asm" hello.bin >/dev/null 2>&1; then
        fail "now accepts examples/hello.asm as listed"
    fi
    sed "s/SIZEMOD256/${fix[$asm]//&/\\&}/" "$root/examples/hello.asm" >hello.asm
    local size md5 stated_size stated_md5
    stated_size=$(readme_figure "assembles to the same" "bytes in all")
    stated_md5=$({ grep -o 'MD5 [0-9a-f]\{32\}' "$reference" || true; } | head -1 | cut -c5-)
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
    sed -n '/<!-- interop table start -->/,/<!-- interop table end -->/p' "$reference" |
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

# qm2asm's output for this assembler, assembled with the option for the undocumented shift.
qm2asm_check() { # file expected-status
    local status=0
    "$build/qm2asm" "$asm" "$1" >"${1%.qm}.$asm.asm" 2>"${1%.qm}.$asm.err" || status=$?
    [ "$status" = "$2" ] || fail "qm2asm $asm $1: status $status, not $2: $(head -3 "${1%.qm}.$asm.err")"
}

check_qm2asm() {
    sli=yes
    cp "$root/examples/hello.qm" hello.qm
    qm2asm_check hello.qm 0
    local want="hello.qm:28: warning: $asm reads 2*3+1000/10 as (2*3)+(1000/10) = 106; from left to right it is ((2*3)+1000)/10 = 100"
    [ "$(cat hello.$asm.err)" = "$want" ] || fail "qm2asm $asm names in the example: $(cat hello.$asm.err)"
    local stated_md5
    stated_md5=$({ tr '\n' ' ' <"$readme" | grep -o 'assemble with no edit[^.]*MD5 [0-9a-f]\{32\}' || true; } | head -1 | grep -o '[0-9a-f]\{32\}' || true)
    if assemble hello.$asm.asm hello.qm2asm.bin >assemble.log 2>&1; then
        [ "$(md5sum <hello.qm2asm.bin | cut -c1-32)" = "$stated_md5" ] || fail "qm2asm $asm: the example assembles to other bytes"
    else
        fail "qm2asm $asm: the example is rejected: $(head -3 assemble.log)"
    fi
    # The program INCLUDEs nop.inc, which the run converts as well.
    local status=0 summary="qm2asm: 2 files written to $asm.d, every line certain"
    "$build/qm2asm" "$asm" -d "$asm.d" interop.qm tokenised/nop.inc 2>interop.$asm.err || status=$?
    [ "$status" = 0 ] && [ "$(cat interop.$asm.err)" = "$summary" ] ||
        fail "qm2asm $asm -d: status $status: $(head -3 interop.$asm.err)"
    (cd "$asm.d" && assemble interop.asm ../interop.qm2asm.bin) >assemble.log 2>&1 && cmp -s interop.qm2asm.bin interop.bin ||
        fail "qm2asm $asm: the check's program does not give its machine code: $(head -3 assemble.log)"
    "$build/tests/make_qm2asm_checks" rules .
    qm2asm_check rules.qm 0
    assemble rules.$asm.asm rules.out.bin >assemble.log 2>&1 && cmp -s rules.out.bin rules.bin ||
        fail "qm2asm $asm: the rules' lines do not give their code: $(head -3 assemble.log) $(cmp rules.out.bin rules.bin 2>&1)"
    qm2asm_check cannot.qm 2
    local n
    for n in $(sed -n 's/^cannot.qm:\([0-9]*\): error:.*/\1/p' cannot.$asm.err | sort -un); do
        { sed -n '1,2p' cannot.$asm.asm; sed -n "${n}p" cannot.$asm.asm; printf '\tEND\t\n'; } >error.asm
        if assemble error.asm error.bin >/dev/null 2>&1; then fail "qm2asm $asm: the error line $n assembles"; fi
    done
    grep -q ': error:' cannot.$asm.err || fail "qm2asm $asm: no error named in cannot.qm"
    # The golden fixtures, damaged ones among them, are written, never refused
    # or crashed on.  (Whether the assembler then takes a source that is
    # certain depends on the program too: two of them use a name that they do
    # not define, or define one twice.)
    local fixture status certain=0
    for fixture in "$root"/tests/fixtures/*.qm; do
        status=0
        "$build/qm2asm" "$asm" "$fixture" >fixture.asm 2>fixture.err || status=$?
        case $status in
        0) [ -s fixture.err ] || certain=$((certain + 1)) ;;
        2) ;;
        *) fail "qm2asm $asm: $(basename "$fixture"): status $status: $(head -3 fixture.err)" ;;
        esac
    done
    sli=
    echo "interop: ok: qm2asm $asm: the example, the check's program, $(wc -l <rules.$asm.asm) lines of rules, $(grep -c ': error:' cannot.$asm.err) lines that stop it, $certain fixtures certain"
}

# Generated programs, each exported for the three assemblers with the lines
# that any of them names left empty, must assemble to the same bytes in all.
check_agreement() {
    sli=yes
    local programs=0 lines=0 named=0 disagreements=0 seed drop t
    for seed in $(seq 1 "${AGREEMENT_PROGRAMS:-200}"); do
        "$build/tests/make_qm2asm_checks" agree "$seed" 100 all.qm
        drop=$(for t in "${targets[@]}"; do { "$build/qm2asm" $t all.qm 2>&1 >/dev/null || true; } | sed -n 's/^all.qm:\([0-9]*\):.*/\1/p'; done | sort -un)
        named=$((named + $(wc -w <<<"$drop")))
        "$build/tests/make_qm2asm_checks" agree "$seed" 100 kept.qm $drop
        for t in "${targets[@]}"; do
            "$build/qm2asm" $t kept.qm >kept.$t.asm 2>kept.$t.err && [ ! -s kept.$t.err ] ||
                fail "agreement: seed $seed: qm2asm $t names lines: $(head -1 kept.$t.err)"
            assemble kept.$t.asm kept.$t.bin $t >assemble.log 2>&1 || fail "agreement: seed $seed: $t rejects it: $(head -2 assemble.log)"
        done
        [ -s "kept.${targets[0]}.bin" ] || fail "agreement: seed $seed: no code"
        programs=$((programs + 1)) lines=$((lines + 100))
        for t in "${targets[@]}"; do
            cmp -s "kept.${targets[0]}.bin" "kept.$t.bin" && continue
            disagreements=$((disagreements + 1))
            fail "agreement: seed $seed: ${targets[0]} and $t give different bytes"
            break
        done
    done
    sli=
    echo "interop: agreement: $programs programs, $lines lines, $named named and left out, $disagreements disagreements"
}

if [ "$asm" = agree ]; then
    check_agreement
    [ "$failures" -eq 0 ] || exit 1
    exit 0
fi
if [ -n "$measure" ]; then
    check_table
    exit 0
fi
check_instructions
check_example
check_table
check_qm2asm
if [ "$failures" -gt 0 ]; then
    echo "interop: $asm: $failures checks failed"
    exit 1
fi
echo "interop: $asm: all checks passed"
