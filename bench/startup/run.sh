#!/usr/bin/env bash
# Start-up of quarvo against its baseline, alternately, under Xvfb: a bare Qt window of the main
# window's size showing one line in Tahoma 11 px, the font found or registered from its file as
# the program does (bare_window --text). A third run starts quarvo with a 4,001-point sweep file
# on its command line, which it loads once the main window is up. Reports the medians of the time
# to the mapped main window, of the CPU time used by then, and of the peak RSS, with their ratios
# (for the file also the median ratio of the runs paired), the time until the Sweep window is
# mapped, and the machine's load.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS]   (at least 11 runs make a fair median)
set -euo pipefail
build=${1:-build/release}
runs=${2:-30}
probe=$build/bench/startup/startup_probe
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$build" "$runs"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Without it Qt warns and falls back to a folder of its own on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi
"$build/bench/batch/write_sweeps" "$scratch" 1 4001
sweep=$scratch/x0000.s1p

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
quarvo_results=()
file_results=()
base_results=()
# quarvo with and without the file in turns of either order, so neither always runs first.
for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
        quarvo_results+=("$("$probe" 300 "$build/ui/quarvo")")
        file_results+=("$("$probe" --windows=2 300 "$build/ui/quarvo" "$sweep")")
    else
        file_results+=("$("$probe" --windows=2 300 "$build/ui/quarvo" "$sweep")")
        quarvo_results+=("$("$probe" 300 "$build/ui/quarvo")")
    fi
    base_results+=("$("$probe" 300 "$build/bench/startup/bare_window" --text)")
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | median; }

# Each run with the file against the run without it next to it: a change of the machine's load
# during the measurement hits both of a pair alike.
paired=$(for ((i = 0; i < runs; i++)); do
    awk -v f="${file_results[i]%% *}" -v q="${quarvo_results[i]%% *}" 'BEGIN {print f / q}'
done | median)

awk -v qm="$(column 1 "${quarvo_results[@]}")" -v bm="$(column 1 "${base_results[@]}")" \
    -v qc="$(column 3 "${quarvo_results[@]}")" -v bc="$(column 3 "${base_results[@]}")" \
    -v qr="$(column 2 "${quarvo_results[@]}")" -v br="$(column 2 "${base_results[@]}")" \
    -v fm="$(column 1 "${file_results[@]}")" -v fc="$(column 3 "${file_results[@]}")" \
    -v fr="$(column 2 "${file_results[@]}")" -v fw="$(column 4 "${file_results[@]}")" \
    -v pr="$paired" -v n="$runs" -v l0="$load_before" -v l1="$load_after" -v cpus="$(nproc)" 'BEGIN {
    printf "runs each:            %d, alternately (medians)\n", n
    printf "load average:         %s before, %s after, on %d CPUs\n", l0, l1, cpus
    printf "time to mapped (ms):  quarvo %.1f  baseline %.1f  ratio %.2f\n", qm, bm, qm / bm
    printf "CPU time to map (ms): quarvo %.1f  baseline %.1f  ratio %.2f\n", qc, bc, qc / bc
    printf "peak RSS (KiB):       quarvo %d  baseline %d  ratio %.2f\n", qr, br, qr / br
    printf "with a sweep file:    mapped %.1f ms (%.3f of quarvo alone, %.3f paired), CPU %.1f ms (%.3f),\n",
        fm, fm / qm, pr, fc, fc / qc
    printf "                      Sweep window mapped at %.1f ms, peak RSS %d KiB (%.2f)\n",
        fw, fr, fr / qr
}'
