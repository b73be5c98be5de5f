#!/usr/bin/env bash
# Fuzzes the listing from a seed corpus of the example file and every image
# the tests list, then reports the line coverage that the corpus reaches.
# Usage: fuzz/run.sh [seconds]; the builds are the presets fuzz and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=$PWD/build-fuzz/run
fuzzer=$PWD/build-fuzz/fuzz/fuzz_listing
covered=$PWD/build-coverage/fuzz/fuzz_listing

# Seeds: the example, the golden fixtures and the images the test suite builds.
cmake --preset native >/dev/null
cmake --build --preset native --target qm2txt_tests >/dev/null
rm -rf "$work" && mkdir -p "$work/seeds" "$work/corpus" "$work/findings"
cp examples/*.qm tests/fixtures/*.qm "$work/seeds/"
if [ -d fuzz/regressions ]; then
    cp fuzz/regressions/* "$work/seeds/"
fi
QM2TXT_SEED_DIR="$work/seeds" build/tests/qm2txt_tests >/dev/null
echo "fuzz: $(ls "$work/seeds" | wc -l) seed files"

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null
"$fuzzer" -merge=1 "$work/corpus" "$work/seeds" 2>"$work/merge.log"
"$fuzzer" -dict=fuzz/qm2txt.dict -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus" 2>"$work/fuzz.log" || {
    tail -40 "$work/fuzz.log"
    echo "fuzz: a finding is in $work/findings" >&2
    exit 1
}
grep -E '^stat::number_of_executed_units' "$work/fuzz.log" | sed 's/^stat::/fuzz: /'
echo "fuzz: corpus of $(ls "$work/corpus" | wc -l) inputs"

cmake --preset coverage >/dev/null && cmake --build --preset coverage >/dev/null
rm -f "$work"/*.profraw
LLVM_PROFILE_FILE="$work/%p.profraw" "$covered" -runs=0 "$work/corpus" 2>/dev/null
llvm-profdata merge -sparse "$work"/*.profraw -o "$work/fuzz.profdata"
llvm-cov report "$covered" -instr-profile="$work/fuzz.profdata" format/ listing/ convert/ disk/
