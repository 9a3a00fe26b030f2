#!/usr/bin/env bash
# Builds the portable tarball for other Linux distributions: the LV2, VST3 and
# CLAP plug-ins and the JACK standalone, with libstdc++ and libgcc linked in,
# plus install.sh and uninstall.sh. Checks that each binary needs only the
# system libraries every desktop has, and names the oldest glibc it runs on.
# Usage: bash scripts/package-tarball.sh [out-dir] [build-dir]   (default dist/, build-portable/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")
build=$(realpath -m "${2:-build-portable}")

source scripts/release-settings.sh
version=$(project_version)
name="Tavelin-Hollowtap-$version-linux-$(uname -m)"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHOLLOWTAP_PORTABLE=ON -DHOLLOWTAP_TESTS=OFF \
    -DHOLLOWTAP_BENCHMARKS=OFF ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$build" -j"$(nproc)" --target Tavelin-Hollowtap-lv2 Tavelin-Hollowtap-lv2-ui \
    Tavelin-Hollowtap-vst3 Tavelin-Hollowtap-clap Tavelin-Hollowtap-jack hollowtap-jack-manual hollowtap-icon >/dev/null

stage="$build/stage/$name"
rm -rf "$build/stage"
for component in lv2 vst3 clap jack; do
    cmake --install "$build" --component "$component" --prefix "$stage" --strip >/dev/null
done
binaries=("$stage"/bin/hollowtap-jack "$stage"/lib/clap/*.clap "$stage"/lib/lv2/*/*.so "$stage"/lib/vst3/*/Contents/*/*.so)
strip --strip-unneeded "${binaries[@]}"

echo "package-tarball: libraries the binaries take from the system"
libraries=$(bash packaging/check-runtime-libraries.sh --portable "${binaries[@]}")
echo "$libraries"
# The C++ runtime is inside, but none of its symbols may show outside a plug-in.
for binary in "${binaries[@]}"; do
    leaked=$(nm -D --defined-only "$binary" | awk '{print $3}' | grep -c '^_ZN\?S\|^_ZNSt\|^_ZSt\|^__cxa\|^__gxx' || true)
    if [ "$leaked" -ne 0 ]; then
        echo "package-tarball: $binary exports $leaked symbols of the C++ runtime" >&2
        exit 1
    fi
done
glibc=$(objdump -T "${binaries[@]}" | grep -o 'GLIBC_[0-9.]*' | sort -t. -k1,1 -k2,2n -k3,3n -V | tail -1)
glibc=${glibc#GLIBC_}
echo "package-tarball: needs glibc $glibc or newer"

sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC@/$glibc/g" packaging/tarball/README.txt > "$stage/README.txt"
echo "$libraries" >> "$stage/README.txt"
install -m 755 packaging/tarball/install.sh packaging/tarball/uninstall.sh "$stage/"
install -m 644 packaging/tarball/folders.sh "$stage/"
cp LICENSE.txt "$stage/LICENSE.txt"

# Same bytes for the same commit: sorted names, fixed owners, times and modes.
mkdir -p "$out"
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --mode=u+rw,go+r,go-w -C "$build/stage" -cf - "$name" | gzip -9 -n > "$out/$name.tar.gz"
echo "package-tarball: $out/$name.tar.gz"
