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

check_manual_page() { # page.gz: it reads without a warning
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page $(basename "$1"): $warnings"
}

# The desktop entry is valid, takes files ("Open with" passes them as %F) and names the MIME
# type of Touchstone files.
check_desktop_entry() { # file
    desktop-file-validate "$1" || fail "desktop entry $1"
    grep -qx 'Exec=quarvo %F' "$1" || fail "desktop entry: Exec does not take files (%F)"
    grep -qx 'MimeType=application/x-touchstone;' "$1" ||
        fail "desktop entry: MimeType is not application/x-touchstone"
}

# The shared-mime-info file defines application/x-touchstone for *.s1p and *.s2p and nothing
# else, and no MIME type the system knows already claims those extensions.
check_mime_file() { # file
    local file=$1 types globs
    if command -v xmllint >/dev/null; then
        xmllint --noout "$file" || fail "MIME file is not well-formed XML"
        local ns='http://www.freedesktop.org/standards/shared-mime-info'
        types=$(xmllint --xpath "//*[local-name()='mime-type' and namespace-uri()='$ns']/@type" \
            "$file" | sed 's/^ *type="\(.*\)"$/\1/')
        globs=$(xmllint --xpath "//*[local-name()='glob' and namespace-uri()='$ns']/@pattern" \
            "$file" | sed 's/^ *pattern="\(.*\)"$/\1/' | sort | tr '\n' ' ')
        [ "$(xmllint --xpath "name(/*)" "$file")" = mime-info ] || fail "MIME file: no mime-info"
    else
        grep -q '<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">' \
            "$file" || fail "MIME file: no mime-info in the shared-mime-info namespace"
        grep -q '</mime-info>' "$file" || fail "MIME file: mime-info is not closed"
        types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$file")
        globs=$(sed -n 's/.*<glob pattern="\([^"]*\)".*/\1/p' "$file" | sort | tr '\n' ' ')
    fi
    [ "$types" = application/x-touchstone ] || fail "MIME file defines: $types"
    [ "$globs" = "*.s1p *.s2p " ] || fail "MIME file globs: $globs"
    # shared-mime-info itself takes the file and gives exactly these globs.
    if command -v update-mime-database >/dev/null; then
        local database="$out/mime"
        mkdir -p "$database/packages"
        cp "$file" "$database/packages/"
        # It notes on standard error that the folder is not one it searches.
        update-mime-database "$database" 2>"$out/mime.log" ||
            fail "update-mime-database refuses the MIME file: $(cat "$out/mime.log")"
        globs=$(grep -v '^#' "$database/globs2" | sort | tr '\n' ' ')
        [ "$globs" = "50:application/x-touchstone:*.s1p 50:application/x-touchstone:*.s2p " ] ||
            fail "MIME database from the file has: $globs"
    fi
    local system=/usr/share/mime/globs2
    if [ -f "$system" ]; then
        local claimed
        claimed=$(grep -iE '^[0-9]+:[^:]+:\*\.s[12]p(:|$)' "$system" |
            grep -v ':application/x-touchstone:' || true)
        [ -z "$claimed" ] || fail "an installed MIME type already has these files: $claimed"
    else
        echo "note: no $system, so no check against the installed MIME types"
    fi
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
            ./usr/share/metainfo/io.github.quarvo.Quarvo.metainfo.xml \
            ./usr/share/mime/packages/quarvo.xml ./usr/share/man/man1/quarvo.1.gz
        lacks_paths "$deb" ./usr/bin/quarvo-batch
        has_dependencies "$deb" libqt6widgets6 libqt6gui6 libqt6core6 fonts-wine
        root="$out/root-quarvo"
        dpkg-deb -x "$deb" "$root"
        appstreamcli validate --no-net --pedantic \
            "$root/usr/share/metainfo/io.github.quarvo.Quarvo.metainfo.xml" >/dev/null
        check_desktop_entry "$root/usr/share/applications/quarvo.desktop"
        check_mime_file "$root/usr/share/mime/packages/quarvo.xml"
        # The packaged program answers --version without a display.
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quarvo" --version |
            grep -qx "quarvo [0-9.]*" || fail "the packaged quarvo does not answer --version"
        check_manual_page "$root/usr/share/man/man1/quarvo.1.gz"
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
            check_manual_page "$root/usr/share/man/man1/$command.1.gz"
        done
        ;;
    *) fail "unknown package $package" ;;
    esac
    echo "package ok: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends)"
done
