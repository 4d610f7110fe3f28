#!/usr/bin/env bash
# Installs what building, running and testing Quarvo needs on Debian 12, skipping what is there.
# Run as root (or through sudo). With an argument, only what the cross build for that target
# needs (tools/cross-test.sh): aarch64 or windows.
set -euo pipefail

case "${1:-}" in
"")
    packages=(
        g++ cmake ninja-build pkg-config
        qt6-base-dev qt6-svg-dev libgl-dev
        libboost-dev libeigen3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
        xvfb xauth openbox fonts-wine locales libc-l10n
        clang libclang-rt-14-dev
        dpkg-dev desktop-file-utils appstream man-db shared-mime-info libxml2-utils
        python3-scikit-rf
    )
    ;;
aarch64 | windows)
    # GoogleTest from its sources, the header-only libraries, the host's compiler for the
    # reference run of quarvo-batch, and the target's compiler and emulator.
    packages=(g++ cmake ninja-build googletest libboost-dev libeigen3-dev locales python3 zip
              dpkg-dev)
    if [ "$1" = aarch64 ]; then
        packages+=(g++-aarch64-linux-gnu qemu-user)
    else
        packages+=(g++-mingw-w64-x86-64-posix wine64)
    fi
    ;;
*)
    echo "usage: $0 [aarch64|windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# The number-format tests run under a full-stop, a decimal-comma, a single-byte locale and one
# whose decimal separator is not ASCII (ps_AF: U+066B); the save errors also in German, whose
# translations libc-l10n brings.
wanted_locales=("en_US.UTF-8 UTF-8" "de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1" "ps_AF.UTF-8 UTF-8")
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
generate=0
for l in "${wanted_locales[@]}"; do
    name=${l%% *}
    key=$(echo "$name" | tr 'A-Z' 'a-z' | tr -d '-')
    if ! grep -qx "$key" <<<"$have"; then
        grep -qxF "$l" /etc/locale.gen 2>/dev/null || echo "$l" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
        generate=1
    fi
done
if ((generate)); then
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi
