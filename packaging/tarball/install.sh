#!/bin/sh
# Installs Tavelin Hollowtap from this folder: for you (~/.lv2, ~/.vst3,
# ~/.clap, ~/.local/bin, ~/.local/share), or with --system for every user
# (/usr/local, as root). An older copy is replaced. What it writes is listed
# in a manifest that uninstall.sh reads.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

. "$here/folders.sh"
choose_folders "writes into" "$@"

# Every folder this run creates goes into the manifest too, deepest last, so
# uninstall.sh removes it again when it is empty.
created=""
make_dir() {
    missing=""
    dir=$1
    while [ ! -d "$dir" ]; do
        missing="$dir
$missing"
        dir=$(dirname "$dir")
    done
    mkdir -p "$1"
    created="$created$missing"
}

put() { # put SOURCE DESTINATION-FOLDER: copies a file or a bundle, replacing an older one
    make_dir "$2"
    target=$2/$(basename "$1")
    rm -rf "$target"
    cp -R "$1" "$target"
    chmod -R u+rwX,go+rX,go-w "$target"
    if [ -d "$target" ]; then
        find "$target" -type f >> "$manifest.new"
        find "$target" -depth -type d >> "$manifest.new"
    else
        echo "$target" >> "$manifest.new"
    fi
}

make_dir "$(dirname "$manifest")"
: > "$manifest.new"
put "$here/lib/lv2/Tavelin-Hollowtap.lv2" "$lv2"
put "$here/lib/vst3/Tavelin-Hollowtap.vst3" "$vst3"
put "$here/lib/clap/Tavelin-Hollowtap.clap" "$clap"
put "$here/bin/hollowtap-jack" "$bin"
put "$here/share/man/man1/hollowtap-jack.1" "$share/man/man1"
put "$here/share/applications/tavelin-hollowtap.desktop" "$share/applications"
put "$here/share/icons/hicolor/scalable/apps/tavelin-hollowtap.svg" "$share/icons/hicolor/scalable/apps"
printf '%s' "$created" | sed '/^$/d' >> "$manifest.new"
echo "$manifest" >> "$manifest.new"
# A folder made by an earlier install stays listed until uninstall.sh runs.
if [ -f "$manifest" ]; then
    cat "$manifest" >> "$manifest.new"
fi
awk '!seen[$0]++' "$manifest.new" > "$manifest"
rm -f "$manifest.new"

echo "Tavelin Hollowtap installed:"
echo "  LV2   $lv2/Tavelin-Hollowtap.lv2"
echo "  VST3  $vst3/Tavelin-Hollowtap.vst3"
echo "  CLAP  $clap/Tavelin-Hollowtap.clap"
echo "  JACK  $bin/hollowtap-jack"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "$bin is not on your PATH: add it (export PATH=\"$bin:\$PATH\") to start hollowtap-jack by name." ;;
esac
if [ "$mode" = system ]; then
    # The CLAP standard names only ~/.clap and /usr/lib/clap, which is the
    # distribution's; /usr/local/lib/clap needs CLAP_PATH.
    echo "CLAP hosts look in ~/.clap and /usr/lib/clap only: add $clap to CLAP_PATH, or install for yourself."
    echo "Rescan the plug-ins in your DAW. To remove them: $here/uninstall.sh --system"
else
    echo "Rescan the plug-ins in your DAW. To remove them: $here/uninstall.sh"
fi
