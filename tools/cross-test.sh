#!/usr/bin/env bash
# Builds the Qt-free part of Quarvo (calc/, log/, sweep/ and quarvo-batch; acquire/ and
# quarvo-measure on ARM) for another target, runs its tests there under an emulator and packages
# the commands for it:
#
#   tools/cross-test.sh aarch64    64-bit ARM Linux, tests under qemu-user, an arm64 .deb
#   tools/cross-test.sh windows    64-bit Windows, tests under Wine, a zip
#
# Installs what it needs, builds into build/cross-<target>, and exits non-zero on any failure.
# quarvo-batch is also built for this machine (build/cross-host), so a test can check that both
# print the same bytes for the same sweep files.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
case "$target" in
aarch64) toolchain=aarch64-linux-gnu ;;
windows) toolchain=x86_64-w64-mingw32 ;;
*)
    echo "usage: $0 aarch64|windows" >&2
    exit 2
    ;;
esac

bash tools/install-deps.sh "$target"

build=build/cross-$target
host=build/cross-host
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVO_BUILD_UI=OFF -DQUARVO_BUILD_BENCH=OFF)
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=true
    common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

# The reference: quarvo-batch for this machine, when the tree has it; QUARVO_HOST_BATCH names one
# built already.
host_batch=${QUARVO_HOST_BATCH:-}
if [ -z "$host_batch" ]; then
    cmake -S . -B "$host" "${common[@]}" -DQUARVO_BUILD_TESTS=OFF >/dev/null
    if cmake --build "$host" --target help | grep -q '^quarvo-batch:'; then
        cmake --build "$host" -j "$jobs" --target quarvo-batch
        host_batch=$PWD/$host/quarvo-batch
        [ -x "$host_batch" ] ||
            host_batch=$(find "$PWD/$host" -name quarvo-batch -type f -perm -u+x | head -n1)
    fi
elif [ ! -x "$host_batch" ]; then
    echo "QUARVO_HOST_BATCH=$host_batch is no program" >&2
    exit 2
fi

cmake -S . -B "$build" "${common[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/toolchains/$toolchain.cmake" \
    -DQUARVO_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DQUARVO_HOST_BATCH="$host_batch"
cmake --build "$build" -j "$jobs"

if [ "$target" = windows ]; then
    # Wine sets up its prefix on the first start (some seconds); one server for the whole run.
    export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver -p || true # 2: one is running already
    trap '/usr/lib/wine/wineserver -k || true' EXIT
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
fi

# Under Wine every test program shares one prefix, and with it the user's regional settings that
# the separator tests change: one program at a time there.
test_jobs=$jobs
[ "$target" = windows ] && test_jobs=1
ctest --test-dir "$build" --output-on-failure -j "$test_jobs"

# The package: an arm64 .deb, or a zip for Windows, checked for what a user gets.
if ! cmake --build "$build" --target help | grep -q '^quarvo-batch:'; then
    echo "quarvo-batch is not in this tree yet: no package" >&2
    exit 0
fi
rm -f "$build"/quarvo-batch*.deb "$build"/quarvo-batch*.zip
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)
if [ "$target" = aarch64 ]; then
    deb=$(ls "$build"/quarvo-batch_*_arm64.deb)
    dpkg-deb --field "$deb" Package Architecture Depends
    dpkg-deb --contents "$deb" | grep '\./usr/bin/quarvo-batch$' >/dev/null
    dpkg-deb --contents "$deb" | grep '\./usr/bin/quarvo-measure$' >/dev/null
    # The package names libc6 (>= 2.34): the programs must need no newer symbols.
    newest=$(aarch64-linux-gnu-objdump -T "$build/batch/quarvo-batch" \
        "$build/measure/quarvo-measure" | grep -o 'GLIBC_[0-9.]*' | sort -V | tail -n1)
    echo "newest C library symbols: $newest"
    [ "$(printf '%s\n' "$newest" GLIBC_2.34 | sort -V | tail -n1)" = GLIBC_2.34 ]
    echo "package: $deb"
else
    zip=$(ls "$build"/quarvo-batch-*-windows-x86_64.zip)
    python3 -m zipfile -l "$zip"
    python3 -m zipfile -l "$zip" | grep '/quarvo-batch.exe ' >/dev/null
    python3 -m zipfile -l "$zip" | grep '/README.md ' >/dev/null
    python3 -m zipfile -l "$zip" | grep '/LICENSE ' >/dev/null
    echo "package: $zip"
fi
