#!/usr/bin/env bash
# Builds every release artefact into dist/ with a SHA256SUMS: the Debian
# packages (lintian-clean), the portable Linux tarball and the Windows zip.
# The version is the top-level project()'s; times come from the last commit,
# so two runs on one commit give the same bytes.
# Usage: bash scripts/release.sh [out-dir]   (default dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")
work=build-release

bash scripts/setup.sh
source scripts/release-settings.sh
rm -rf "$out"
mkdir -p "$out" "$work"

# The two Linux builds side by side; each says why it failed.
bash scripts/package-deb.sh "$out" "$work/deb" > "$work/deb.log" 2>&1 & deb=$!
bash scripts/package-tarball.sh "$out" "$work/portable" > "$work/portable.log" 2>&1 & tarball=$!
failed=0
wait $deb || { cat "$work/deb.log" >&2; failed=1; }
wait $tarball || { cat "$work/portable.log" >&2; failed=1; }
[ $failed -eq 0 ] || { echo "release: a build failed" >&2; exit 1; }
cat "$work/deb.log" "$work/portable.log"

bash scripts/package-windows.sh "$out"

sums=$(cd "$out" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | xargs sha256sum --)
echo "$sums" > "$out/SHA256SUMS"
echo "release: $out"
sed 's/^/  /' "$out/SHA256SUMS"
