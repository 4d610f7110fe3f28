#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks what it holds and declares.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/quarvo_*.deb)

fail() { echo "FAIL: $*"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/quarvo ./usr/share/applications/quarvo.desktop \
    ./usr/share/icons/hicolor/scalable/apps/quarvo.svg \
    ./usr/share/metainfo/io.github.quarvo.Quarvo.metainfo.xml; do
    grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 fonts-wine; do
    grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quarvo ] || fail "package name"

desktop-file-validate "$source_dir/packaging/quarvo.desktop"
appstreamcli validate --no-net --pedantic "$source_dir/packaging/io.github.quarvo.Quarvo.metainfo.xml" >/dev/null

echo "package ok: $(basename "$deb"), Depends: $depends"
