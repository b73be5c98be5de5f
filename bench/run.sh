#!/usr/bin/env bash
# Measures qm2txt on generated programs: wall time and throughput of a large
# listing, instructions per byte of listing, peak memory, and a small file
# against cat; then qm2asm for each assembler on the large program, beside
# qm2txt.  Usage: bench/run.sh [build-dir] [lines]
set -euo pipefail
build=${1:-build}
lines=${2:-2000000}
prog=$build/qm2txt
for tool in hyperfine valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed (apt-get install hyperfine valgrind time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/support/make_program" "$lines" 1 "$work/large.qm"
"$build/tests/support/make_program" 200 7 "$work/small.qm"
"$prog" "$work/large.qm" >"$work/large.asm"
in_size=$(stat -c %s "$work/large.qm")
out_size=$(stat -c %s "$work/large.asm")
echo "large: $lines lines, $in_size bytes in, $out_size bytes of listing"
echo "small: $(stat -c %s "$work/small.qm") bytes in"
md5sum <"$work/large.asm" | sed 's/ .*/  listing checksum/'

hyperfine -N --warmup 2 --runs 15 --export-json "$work/large.json" \
    "$prog $work/large.qm" --output=null >/dev/null
median=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/large.json")
python3 -c 'import sys; m=float(sys.argv[1]); n=int(sys.argv[2]); print(f"large: median {m*1000:.1f} ms, {n/m/1e6:.0f} MB/s of listing")' "$median" "$out_size"

valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$prog" "$work/large.qm" >/dev/null 2>"$work/cg.log"
instr=$(sed -n 's/^summary: //p' "$work/cg.out")
python3 -c 'import sys; i=int(sys.argv[1]); n=int(sys.argv[2]); print(f"large: {i} instructions, {i/n:.2f} per byte of listing")' "$instr" "$out_size"

/usr/bin/time -f '%M' -o "$work/rss" "$prog" "$work/large.qm" >/dev/null
rss=$(( $(cat "$work/rss") * 1024 ))
python3 -c 'import sys; r=int(sys.argv[1]); n=int(sys.argv[2]); print(f"large: peak resident {r/2**20:.2f} MiB, input {n/2**20:.2f} MiB, over input {(r-n)/2**20:.2f} MiB")' "$rss" "$in_size"

# Process start-up dominates here and the machine's noise drifts, so the two
# commands are timed in several alternating rounds and the ratio is the median
# of the rounds' ratios.
for round in 1 2 3 4 5; do
    hyperfine -N --warmup 5 --runs 40 --export-json "$work/small-$round.json" \
        "$prog $work/small.qm" "cat $work/small.qm" --output=null >/dev/null 2>&1
done
python3 - "$work"/small-*.json <<'PY'
import json, statistics, sys
rounds = [json.load(open(f))["results"] for f in sys.argv[1:]]
q = [r[0]["median"] for r in rounds]
c = [r[1]["median"] for r in rounds]
ratios = [a / b for a, b in zip(q, c)]
print("small: per round (qm2txt/cat medians): " + ", ".join(f"{x:.2f}" for x in ratios))
print(f"small: qm2txt median {statistics.median(q)*1e6:.0f} us, cat median {statistics.median(c)*1e6:.0f} us, "
      f"median ratio {statistics.median(ratios):.2f}")
PY

# qm2asm for each assembler beside qm2txt on the large program, and on one
# where a third of the lines or more are named (status 2, for its error
# lines, is no failure here): the two are timed in turn, A B A B, and the
# ratio is the median of the pairs' ratios.  Both may use every processor
# that this script may: qm2asm converts on all of them.
"$build/tests/support/make_program" "$lines" 1 "$work/named.qm" 18
asm=$build/qm2asm
for file in large named; do
    "$prog" "$work/$file.qm" >/dev/null
    valgrind --tool=callgrind --callgrind-out-file="$work/cg-txt-$file.out" "$prog" "$work/$file.qm" >/dev/null 2>&1
    /usr/bin/time -f '%M' -o "$work/rss-txt-$file" "$prog" "$work/$file.qm" >/dev/null
    for target in $("$asm" --list-targets | awk -F '\t' '$NF == "source" { print $1 }'); do
        python3 "$(dirname "$0")/pairs.py" 9 "$asm $target $work/$file.qm" "$prog $work/$file.qm" >"$work/asm-$target.json"
        valgrind --tool=callgrind --callgrind-out-file="$work/cg-$target.out" "$asm" "$target" "$work/$file.qm" >/dev/null 2>&1 || true
        /usr/bin/time -f '%M' -o "$work/rss-$target" "$asm" "$target" "$work/$file.qm" >/dev/null 2>&1 || true
        named=$({ "$asm" "$target" "$work/$file.qm" 2>&1 >/dev/null || true; } | cut -d: -f2 | sort -u | wc -l)
        python3 - "$file" "$target" "$work/asm-$target.json" "$(sed -n 's/^summary: //p' "$work/cg-$target.out")" \
            "$(sed -n 's/^summary: //p' "$work/cg-txt-$file.out")" "$(( $(tail -n 1 "$work/rss-$target") * 1024 ))" \
            "$(( $(cat "$work/rss-txt-$file") * 1024 ))" "$named" "$lines" <<'PY'
import json, sys
file, target, times, asm_instr, txt_instr, asm_rss, txt_rss, named, lines = sys.argv[1:]
t = json.load(open(times))
print(f"qm2asm {target} on {file} ({int(named)/int(lines):.0%} of lines named): median {t['a']*1000:.0f} ms "
      f"beside qm2txt's {t['b']*1000:.0f} ms, {t['ratio']:.2f}x its wall time (median of the pairs' ratios); "
      f"{int(asm_instr)/int(txt_instr):.2f}x its instructions; peak resident "
      f"{(int(asm_rss)-int(txt_rss))/2**20:+.2f} MiB beside qm2txt's")
PY
    done
done
