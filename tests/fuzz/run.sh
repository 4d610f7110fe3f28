#!/usr/bin/env bash
# Builds the fuzzers with clang under address and undefined-behaviour sanitizers and runs each
# for a bounded time. The corpus folders keep every input that once found a fault, so each run
# replays them first.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-30}

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARVO_FUZZ=ON -DQUARVO_BUILD_UI=OFF -DQUARVO_BUILD_TESTS=OFF -DQUARVO_BUILD_BENCH=OFF
cmake --build build/fuzz

for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    name=$(basename "$fuzzer")
    corpus=tests/fuzz/corpus/$name
    work=$(mktemp -d)
    mkdir -p "$corpus"
    echo "== $name: ${seconds}s"
    # New inputs go to a scratch folder; the committed corpus only grows by hand.
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
        "$work" "$corpus" 2>&1 | tail -n 12
    rm -rf "$work"
done
