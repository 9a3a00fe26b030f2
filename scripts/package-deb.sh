#!/usr/bin/env bash
# Builds the Debian packages (LV2, VST3, CLAP, the JACK standalone and
# hollowtap) from debian/ and checks them with lintian: no error, no warning.
# The version comes from the top-level CMakeLists.txt, the date from the last
# commit, so two runs on the same commit give the same bytes.
# Usage: bash scripts/package-deb.sh [out-dir] [work-dir]   (default dist/, build-deb/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")
work=$(realpath -m "${2:-build-deb}")

source scripts/release-settings.sh
version=$(project_version)

# The package is built from a copy of the tree as it stands (committed or
# not, less what git ignores), always at the same path.
source_dir="$work/tavelin-hollowtap-$version"
rm -rf "$work"
mkdir -p "$source_dir" "$out"
git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' |
    tar --null -T - -cf - | tar -xf - -C "$source_dir"

# The changelog's one entry names the project's version and the commit's date.
cat > "$source_dir/debian/changelog" <<CHANGES
tavelin-hollowtap ($version) bookworm; urgency=medium

  * Release $version.

 -- Tavelin <hollowtap@tavelin.com>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGES

(cd "$source_dir" &&
    DEB_BUILD_OPTIONS="noautodbgsym parallel=$(nproc)" dpkg-buildpackage -b -us -uc --no-sign >"$work/build.log" 2>&1) || {
    tail -40 "$work/build.log" >&2
    echo "package-deb: the package build failed; the whole log is $work/build.log" >&2
    exit 1
}

changes=$(ls "$work"/tavelin-hollowtap_"$version"_*.changes)
echo "package-deb: lintian on the packages (informational tags listed, errors and warnings fail)"
lintian --fail-on error,warning --display-info "$changes" | tee "$work/lintian.log"

find "$work" -maxdepth 1 -name '*.deb' -exec cp {} "$out/" \;
echo "package-deb: $(find "$work" -maxdepth 1 -name '*.deb' -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')-> $out"
