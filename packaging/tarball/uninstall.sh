#!/bin/sh
# Removes what install.sh installed, for you or with --system for every user:
# the files in its manifest, then the folders it made, once they are empty.
# Without a manifest it removes the plug-ins and the program by their names.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

. "$here/folders.sh"
choose_folders "removes from" "$@"

if [ -f "$manifest" ]; then
    listed=$(cat "$manifest")
else
    echo "uninstall.sh: no $manifest; removing Tavelin Hollowtap by name"
    listed="$lv2/Tavelin-Hollowtap.lv2
$vst3/Tavelin-Hollowtap.vst3
$clap/Tavelin-Hollowtap.clap
$bin/hollowtap-jack
$share/man/man1/hollowtap-jack.1
$share/applications/tavelin-hollowtap.desktop
$share/icons/hicolor/scalable/apps/tavelin-hollowtap.svg"
fi

# Files first, then folders deepest first, each only once it is empty.
printf '%s\n' "$listed" | while IFS= read -r path; do
    case "$path" in
        */Tavelin-Hollowtap.lv2 | */Tavelin-Hollowtap.vst3) [ -f "$manifest" ] || rm -rf "$path" ;;
        *) [ -d "$path" ] || rm -f "$path" ;;
    esac
done
printf '%s\n' "$listed" | awk -F/ '{ print NF "\t" $0 }' | sort -rn | cut -f2- | while IFS= read -r path; do
    if [ -d "$path" ]; then
        rmdir "$path" 2>/dev/null || true
    fi
done
echo "Tavelin Hollowtap removed."
