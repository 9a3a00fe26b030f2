#!/usr/bin/env bash
# Makes the Windows release: Tavelin-Hollowtap-<version>-windows-x64.zip with
# the VST3 bundle and the CLAP (stripped), a short guide and the licence, and
# its SHA-256 checksum file beside it. Builds the Windows bundles first
# (scripts/build-windows.sh). The version is the project's own, from the
# top-level CMakeLists.txt.
# Usage: bash scripts/package-windows.sh [out-dir]   (default dist/; BUILD_DIR=... for another build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
build=${BUILD_DIR:-build-windows}

source scripts/release-settings.sh
version=$(project_version)
bash scripts/build-windows.sh "$build" >/dev/null
command -v zip >/dev/null || { echo "package-windows: zip is missing (scripts/setup.sh installs it)" >&2; exit 1; }

name=Tavelin-Hollowtap-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root"
cp -r "$build/bin/Tavelin-Hollowtap.vst3" "$build/bin/Tavelin-Hollowtap.clap" "$root/"
x86_64-w64-mingw32-strip --strip-all "$root/Tavelin-Hollowtap.vst3/Contents/x86_64-win/Tavelin-Hollowtap.vst3" \
    "$root/Tavelin-Hollowtap.clap"
# Windows line ends, for Notepad.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' docs/windows/README.txt >"$root/README.txt"
sed -e 's/$/\r/' LICENSE.txt >"$root/LICENSE.txt"

mkdir -p "$out"
out=$(realpath "$out")
rm -f "$out/$name.zip" "$out/$name.zip.sha256"
# Fixed times and order: the same tree gives the same zip.
find "$root" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -q -X -D -@ "$out/$name.zip")
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")
echo "package-windows: $out/$name.zip"
