#!/usr/bin/env bash
# Peak resident memory of reading one sweep file of about SIZE_MB, for each kind of input a
# reader may be given (the goal: under 500 MB for 200 MB), once freely and once with the address
# space limited to LIMIT_MB (ulimit -v), where a reader that reserves by the file's lines fails.
# Usage: bench/reader_memory/run.sh [BUILD_DIR] [SIZE_MB] [LIMIT_MB]
set -euo pipefail
build=${1:-build/release}
size_mb=${2:-200}
limit_mb=${3:-250}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
write=$build/bench/reader_memory/reader_memory_inputs
read=$build/bench/reader_memory/reader_memory_read

echo "input of ${size_mb} MB: peak resident memory and outcome, freely / with ulimit -v ${limit_mb} MB"
# The *-most files hold the most frequencies the reader takes (about 10 and 21 MB); the rest
# are SIZE_MB.
for kind in blank-lines comment-line port-impedance-line data-line one-port-most two-port-most \
    one-port two-port two-port-split garbage garbage-text; do
    extension=s1p
    case $kind in two-port*) extension=s2p ;; data-line) extension=txt ;; esac
    file=$folder/$kind.$extension
    "$write" "$kind" $((size_mb * 1024 * 1024)) "$file"
    echo "$kind ($(($(stat -c %s "$file") / 1024 / 1024)) MB)"
    for limit in unlimited $((limit_mb * 1024)); do
        outcome=$( (ulimit -v "$limit" && "$read" "$file") 2>&1 | tr '\n' ' ' || true)
        outcome=${outcome//$folder\//}
        printf '  %-9s %-8s %s\n' "$([ "$limit" = unlimited ] && echo freely || echo limited)" \
            "$(grep -o 'peak [0-9]* MB' <<<"$outcome" | cut -d' ' -f2) MB" "${outcome%%$'\t'*}"
    done
    rm -f "$file"
done
