#!/usr/bin/env bash
# Runs quarvo-batch built for this machine and the one built for the target (under its
# emulator) on the same sweep files, and fails unless both print the same bytes and exit alike.
#   same_bytes.sh FOLDER HOST_BATCH TARGET_COMMAND...
set -uo pipefail
folder=$1 host=$2
shift 2
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1
python3 "$(dirname "$0")/write_sweeps.py" . || exit 1
# A name outside ASCII must reach the program and its output whole on every target.
cp hc49_13mhz.s1p $'quarz_\xc3\xa4_13mhz.s1p' || exit 1
sweeps=(hc49_13mhz.s1p fundamental_10mhz.s1p overtone_60mhz.s2p high_rm_8mhz.s2p
        $'quarz_\xc3\xa4_13mhz.s1p')
# The emulators hand the arguments on in the character set of this locale.
export LC_ALL=C.UTF-8

status=0
for mode in --points --fit; do
    "$host" "$mode" "${sweeps[@]}" >host.out 2>host.err
    host_exit=$?
    "$@" "$mode" "${sweeps[@]}" >target.out 2>target.err
    target_exit=$?
    if ! cmp -s host.out target.out || [ "$host_exit" != "$target_exit" ]; then
        echo "quarvo-batch $mode differs (exit $host_exit here, $target_exit on the target):"
        diff <(od -c host.out) <(od -c target.out) | head -n 20
        status=1
    elif [ ! -s host.out ]; then
        echo "quarvo-batch $mode printed nothing:" && cat host.err
        status=1
    else
        echo "quarvo-batch $mode: $(wc -l <host.out) lines alike (exit $host_exit)"
    fi
done
exit $status
