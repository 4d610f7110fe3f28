#!/usr/bin/env bash
# Builds the Debian packages from a finished build and checks what each holds and declares.
# Usage: check_deb.sh BUILD_DIR PACKAGE...   (the packages the build is to give: quarvo,
# quarvo-batch)
set -euo pipefail
build_dir=$1
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
has_paths() { # deb path...
    local deb=$1 contents path
    shift
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in "$@"; do
        grep -qxF "$path" <<<"$contents" || fail "$path is not in $(basename "$deb")"
    done
}
lacks_paths() { # deb path...
    local deb=$1 contents path
    shift
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in "$@"; do
        if grep -qxF "$path" <<<"$contents"; then fail "$path is in $(basename "$deb")"; fi
    done
}
has_dependencies() { # deb dependency...
    local deb=$1 depends dependency
    shift
    depends=$(dpkg-deb -f "$deb" Depends)
    for dependency in "$@"; do
        grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" ||
            fail "Depends of $(basename "$deb") lacks $dependency: $depends"
    done
}

for package in "$@"; do
    debs=("$out/${package}_"*.deb)
    [ -f "${debs[0]}" ] || fail "no package $package"
    deb=${debs[0]}
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "package name of $deb"
    has_paths "$deb" "./usr/share/doc/$package/copyright"
    case $package in
    quarvo)
        has_paths "$deb" ./usr/bin/quarvo ./usr/share/applications/quarvo.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quarvo.svg \
            ./usr/share/metainfo/io.github.quarvo.Quarvo.metainfo.xml
        lacks_paths "$deb" ./usr/bin/quarvo-batch
        has_dependencies "$deb" libqt6widgets6 libqt6gui6 libqt6core6 fonts-wine
        desktop-file-validate "$source_dir/packaging/quarvo.desktop"
        appstreamcli validate --no-net --pedantic \
            "$source_dir/packaging/io.github.quarvo.Quarvo.metainfo.xml" >/dev/null
        ;;
    quarvo-batch)
        has_paths "$deb" ./usr/bin/quarvo-batch ./usr/share/man/man1/quarvo-batch.1.gz \
            ./usr/bin/quarvo-measure ./usr/share/man/man1/quarvo-measure.1.gz
        lacks_paths "$deb" ./usr/bin/quarvo
        has_dependencies "$deb" libc6 libstdc\\+\\+6
        if grep -qiE 'qt|fonts-wine' <<<"$(dpkg-deb -f "$deb" Depends)"; then
            fail "quarvo-batch depends on Qt or the font: $(dpkg-deb -f "$deb" Depends)"
        fi
        # The installed command runs, and its manual page reads without a warning.
        root="$out/root"
        dpkg-deb -x "$deb" "$root"
        for command in quarvo-batch quarvo-measure; do
            "$root/usr/bin/$command" --version | grep -qx "$command [0-9.]*" ||
                fail "the packaged $command does not run"
            if ldd "$root/usr/bin/$command" | grep -qi qt; then fail "$command links Qt"; fi
            warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$command.1.gz" 2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "manual page of $command: $warnings"
        done
        ;;
    *) fail "unknown package $package" ;;
    esac
    echo "package ok: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"
done
