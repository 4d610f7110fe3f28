#!/usr/bin/env bash
# Builds the fuzzers with clang under address and undefined-behaviour sanitizers and runs each
# for a bounded number of inputs (about 15 s each here). The corpus folders keep every input that
# once found a fault, so each run replays them first.
#
# The seed is fixed so that a run, and so CI, is repeatable; explore further with another seed and
# more time, e.g. FUZZ_SEED=$RANDOM FUZZ_SCALE=20 tests/fuzz/run.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=${FUZZ_SEED:-1}
scale=${FUZZ_SCALE:-1}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARVO_FUZZ=ON -DQUARVO_BUILD_UI=OFF -DQUARVO_BUILD_TESTS=OFF -DQUARVO_BUILD_BENCH=OFF
cmake --build build/fuzz

# Inputs per target, for roughly 15 s each on this machine: with the fixed seed a CI run is a
# repeatable check, not a search; the longer search is FUZZ_SCALE's.
runs_for() {
    case $1 in
    fuzz_calc) echo 6000 ;;
    fuzz_numtext) echo 75000 ;;
    fuzz_format_fixed) echo 500000 ;;
    fuzz_touchstone) echo 150000 ;;
    *) echo 2500000 ;;
    esac
}

for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    name=$(basename "$fuzzer")
    corpus=tests/fuzz/corpus/$name
    work=$(mktemp -d)
    mkdir -p "$corpus"
    runs=$(($(runs_for "$name") * scale))
    echo "== $name: $runs inputs, seed $seed"
    # New inputs go to a scratch folder; the committed corpus only grows by hand.
    "$fuzzer" -seed="$seed" -runs="$runs" -max_total_time=$((120 * scale)) -print_final_stats=1 \
        -artifact_prefix="$work/" "$work" "$corpus" 2>&1 | tail -n 12
    rm -rf "$work"
done
