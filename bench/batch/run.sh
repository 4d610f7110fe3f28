#!/usr/bin/env bash
# quarvo-batch over a lot of sweep files (by default 1,000 one-port sweeps of 4,001 points), in
# each mode: the median wall time of RUNS runs, after one run that brings the files into the
# page cache.
# Usage: bench/batch/run.sh [BUILD_DIR] [RUNS] [COUNT] [POINTS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-11}
count=${3:-1000}
points=${4:-4001}
batch=$build/batch/quarvo-batch
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$build/bench/batch/write_sweeps" "$folder" "$count" "$points"
echo "$count sweeps of $points points, $(du -sh "$folder" | cut -f1), $(nproc) cores, $runs runs each"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# On a shared machine the wall time depends on the other load; the processor time (user + system,
# both cores together) does not, so both are shown.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
TIMEFORMAT='%R %U %S'
cd "$folder"
for mode in ${MODES:-log --points --fit}; do
    arguments=(x*.s1p)
    [ "$mode" = log ] || arguments=("$mode" "${arguments[@]}")
    "$OLDPWD/$batch" "${arguments[@]}" >/dev/null 2>"$folder/stderr" || {
        echo "quarvo-batch $mode failed:"
        head -3 "$folder/stderr"
        exit 1
    }
    wall=()
    cpu=()
    for ((i = 0; i < runs; i++)); do
        read -r real user sys < <({ time "$OLDPWD/$batch" "${arguments[@]}" >/dev/null 2>&1; } 2>&1)
        wall+=("$real")
        cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')")
    done
    printf '%-9s wall median %.2f s (min %.2f)   processor median %.2f s\n' "$mode" \
        "$(printf '%s\n' "${wall[@]}" | median)" "$(printf '%s\n' "${wall[@]}" | sort -n | head -1)" \
        "$(printf '%s\n' "${cpu[@]}" | median)"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
