#!/usr/bin/env bash
# Start-up of quarvo against a bare Qt window of the same size, alternately, under Xvfb.
# Reports the median time to the mapped window and the median peak RSS, and their ratios; also
# against the same bare window showing one line of text, the floor of any window with text.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-30}
probe=$build/bench/startup/startup_probe
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$build" "$runs"
fi

quarvo_results=()
bare_results=()
text_results=()
for ((i = 0; i < runs; i++)); do
    quarvo_results+=("$("$probe" 300 "$build/ui/quarvo")")
    bare_results+=("$("$probe" 300 "$build/bench/startup/bare_window")")
    text_results+=("$("$probe" 300 "$build/bench/startup/bare_window" --text)")
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | median; }

q_ms=$(column 1 "${quarvo_results[@]}")
b_ms=$(column 1 "${bare_results[@]}")
q_rss=$(column 2 "${quarvo_results[@]}")
b_rss=$(column 2 "${bare_results[@]}")
t_ms=$(column 1 "${text_results[@]}")
t_rss=$(column 2 "${text_results[@]}")
awk -v qm="$q_ms" -v bm="$b_ms" -v tm="$t_ms" -v qr="$q_rss" -v br="$b_rss" -v tr="$t_rss" \
    -v n="$runs" 'BEGIN {
    printf "runs each:           %d (medians)\n", n
    printf "time to mapped (ms): quarvo %.1f  bare %.1f  ratio %.2f  bare+text %.1f  ratio %.2f\n",
        qm, bm, qm / bm, tm, qm / tm
    printf "peak RSS (KiB):      quarvo %d  bare %d  ratio %.2f  bare+text %d  ratio %.2f\n",
        qr, br, qr / br, tr, qr / tr
}'
