#!/usr/bin/env bash
# Fuzzes the listing from a seed corpus of the example file and every image
# the tests list, then reports the line coverage that the corpus reaches.
# Usage: fuzz/run.sh [seconds] [work-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=${2:-build-fuzz}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Seeds: the example and the images the test suite builds.
cmake -B "$work/tests" -DQM2TXT_FUZZ=OFF >/dev/null
cmake --build "$work/tests" -j --target qm2txt_tests >/dev/null
rm -rf "$work/seeds" && mkdir -p "$work/seeds" "$work/corpus" "$work/findings"
cp examples/*.qm "$work/seeds/"
if [ -d fuzz/regressions ]; then
    cp fuzz/regressions/* "$work/seeds/"
fi
QM2TXT_SEED_DIR="$work/seeds" "$work/tests/tests/qm2txt_tests" >/dev/null
echo "fuzz: $(ls "$work/seeds" | wc -l) seed files"

CXX=clang++ cmake -B "$work/fuzz" -DQM2TXT_FUZZ=ON -DQM2TXT_SANITIZE=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/fuzz" -j --target fuzz_listing >/dev/null
fuzzer="$work/fuzz/fuzz/fuzz_listing"
"$fuzzer" -merge=1 "$work/corpus" "$work/seeds" 2>"$work/merge.log"
"$fuzzer" -dict=fuzz/qm2txt.dict -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus" 2>"$work/fuzz.log" || {
    tail -40 "$work/fuzz.log"
    echo "fuzz: a finding is in $work/findings" >&2
    exit 1
}
grep -E '^stat::number_of_executed_units' "$work/fuzz.log" | sed 's/^stat::/fuzz: /'
echo "fuzz: corpus of $(ls "$work/corpus" | wc -l) inputs"

CXX=clang++ cmake -B "$work/cov" -DQM2TXT_FUZZ=ON -DQM2TXT_COVERAGE=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$work/cov" -j --target fuzz_listing >/dev/null
rm -f "$work"/cov/*.profraw
LLVM_PROFILE_FILE="$work/cov/%p.profraw" "$work/cov/fuzz/fuzz_listing" -runs=0 "$work/corpus" \
    2>/dev/null
llvm-profdata merge -sparse "$work"/cov/*.profraw -o "$work/cov/fuzz.profdata"
llvm-cov report "$work/cov/fuzz/fuzz_listing" -instr-profile="$work/cov/fuzz.profdata" \
    format/ listing/ qm2asm/
