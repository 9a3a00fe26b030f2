#!/usr/bin/env bash
# `cmake --install` with a prefix and DESTDIR puts exactly the release
# artefacts where Linux hosts and desktops look for them, and the installed
# hollowtap renders through the VST3 installed beside it.
# Usage: install_layout.sh BUILD-DIR EXPECTED-LIST
set -euo pipefail
build=$1
expected=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR="$scratch/root" cmake --install "$build" --prefix /opt/tavelin >/dev/null
(cd "$scratch/root" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$scratch/installed"
if ! diff -u "$expected" "$scratch/installed"; then
    echo "the installed files differ from $expected (- expected, + installed)" >&2
    exit 1
fi

prefix="$scratch/root/opt/tavelin"
for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
    lexgrog "$page" >/dev/null || { echo "$page has no NAME line a manual index reads" >&2; exit 1; }
done

# No plug-in in the (empty) home: the tool must take the one under its prefix.
mkdir -p "$scratch/home" "$scratch/work"
cd "$scratch/work"
HOME="$scratch/home" HOLLOWTAP_PLUGIN='' "$prefix/bin/hollowtap" demo demo >/dev/null
HOME="$scratch/home" "$prefix/bin/hollowtap" render demo/track-dry.wav --sidechain demo/lead-kick.wav \
    -o out.wav --json > summary.json
grep -q "\"plugin\":\"$prefix/lib/vst3/Tavelin-Hollowtap.vst3\"" summary.json || {
    echo "the installed hollowtap did not render with the VST3 under its prefix:" >&2
    cat summary.json >&2
    exit 1
}
echo "installed layout, manual pages and the installed hollowtap: fine"
