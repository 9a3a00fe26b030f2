#!/bin/sh
# Removes what install.sh installed, for you or with --system for every user:
# the files in its manifest, then the folders it made, once they are empty.
# Without a manifest it removes the plug-ins and the program by their names.
set -eu

usage() {
    echo "usage: $0 [--system]" >&2
    exit 2
}
mode=user
case "${1:-}" in
    "") ;;
    --system) mode=system ;;
    -h | --help) echo "usage: $0 [--system]   (--system: the copy for every user, in /usr/local, as root)"; exit 0 ;;
    *) usage ;;
esac
[ $# -le 1 ] || usage

if [ "$mode" = system ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "uninstall.sh: --system removes from /usr/local: run it as root (sudo $0 --system)" >&2
        exit 1
    fi
    lv2=/usr/local/lib/lv2 vst3=/usr/local/lib/vst3 clap=/usr/local/lib/clap
    bin=/usr/local/bin share=/usr/local/share
else
    : "${HOME:?uninstall.sh: HOME is not set}"
    lv2=$HOME/.lv2 vst3=$HOME/.vst3 clap=$HOME/.clap
    bin=$HOME/.local/bin share=${XDG_DATA_HOME:-$HOME/.local/share}
fi
manifest=$share/tavelin-hollowtap/installed-files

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
