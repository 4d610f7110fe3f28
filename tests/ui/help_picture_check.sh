#!/bin/sh
# The help picture's generator draws with its one font file only: without that file it stops
# with a message naming the package, and with no other font on the machine it draws the same
# picture as the build did.
# Usage: help_picture_check.sh GENERATOR BUILT_PICTURE
generator=$1
built=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

if "$generator" "$work/missing.png" "$work/no-such-font.ttf" 2>"$work/err"; then
    echo "drew a picture without its font"
    exit 1
fi
cat "$work/err"
grep -q "fonts-wine" "$work/err" || { echo "the message does not name fonts-wine"; exit 1; }
[ ! -e "$work/missing.png" ] || { echo "left a picture behind"; exit 1; }

# A fontconfig setup that knows no font folder at all.
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><cachedir>$work/cache</cachedir></fontconfig>
CONF
FONTCONFIG_FILE="$work/fonts.conf" "$generator" "$work/howto.png" || exit 1
cmp "$work/howto.png" "$built" || { echo "the machine's fonts changed the picture"; exit 1; }
