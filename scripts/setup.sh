#!/usr/bin/env bash
# Prepares a fresh Debian bookworm machine: build tools, test tools, and the two
# packages that only trixie carries in a recent enough version (dpf-source and
# libvst3sdk-dev). Both are architecture-independent or self-contained; trixie is
# pinned low so nothing else (libc, libstdc++) is ever taken from it. Also the
# sources of trixie's vst3sdk, unpacked in /usr/src/vst3sdk, from which the build
# makes Steinberg's validator, and of trixie's RtAudio 6 in /usr/src/rtaudio,
# which the build compiles into the JACK standalone so that it also plays
# through ALSA or PulseAudio without a JACK server.
# Safe to run again; needs root or sudo.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E bash "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

readonly TRIXIE_LIST=/etc/apt/sources.list.d/tavelin-trixie.sources
readonly TRIXIE_PIN=/etc/apt/preferences.d/tavelin-trixie
readonly FROM_TRIXIE=(dpf-source libvst3sdk-dev)
# Sources of trixie's vst3sdk (the same version as libvst3sdk-dev), for
# Steinberg's validator: unpacked here, never installed.
readonly TRIXIE_SRC_LIST=/etc/apt/sources.list.d/tavelin-trixie-src.sources
readonly VST3SDK_SRC=/usr/src/vst3sdk
# Sources of trixie's RtAudio 6 (bookworm has 5.2 only, whose interface DPF's
# standalone no longer speaks): unpacked here, never installed.
readonly RTAUDIO_SRC=/usr/src/rtaudio

BUILD_PACKAGES=(
    build-essential clang cmake pkg-config git patch
    libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxdamage-dev libgl-dev libdbus-1-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libsndfile1-dev libsamplerate0-dev libcairo2-dev nlohmann-json3-dev
    fonts-dejavu-core python3
    liblilv-dev lv2-dev libjack-jackd2-dev
    # The standalone's ALSA and PulseAudio back-ends (optional: without them it
    # is a JACK client only).
    libasound2-dev libpulse-dev
    # Packaging: the manual pages, the Debian packages and their check.
    lowdown debhelper lintian
)
TEST_PACKAGES=(
    xvfb xauth libgl1-mesa-dri x11-apps xdotool imagemagick
    lilv-utils sordi jackd2
    # The standalone without JACK: a private PulseAudio server, its tools, and
    # ALSA's plug-in that plays on it.
    pulseaudio pulseaudio-utils libasound2-plugins
    # jalv, the LV2 reference host, runs the LV2 bundle on the tests' JACK server.
    jalv
    # The Ardour test: Ardour 7 itself, gdb to tell Ardour's own crashes from the
    # plug-in's, NumPy and soundfile for the Debian Python that compares the audio.
    ardour gdb python3-numpy python3-soundfile
    # GNU parallel: the README's recipe that renders a folder on every core, run by the recipe test.
    parallel
    # The installed manual pages (man, lexgrog); the clean-system test of the
    # packages and the tarball.
    man-db mmdebstrap
)

# The Windows build and its tests: mingw-w64's POSIX-thread C++ compiler (not
# the mingw-w64 metapackage, which brings the 32-bit toolchains too) and Wine,
# which runs the Windows programs; xwininfo finds the editor's drawing surface;
# zip makes the Windows release.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 wine x11-utils zip unzip)

# Trixie, pinned below bookworm (500) so apt never prefers it on its own.
if [ ! -f "$TRIXIE_LIST" ]; then
    cat > "$TRIXIE_LIST" <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi
if [ ! -f "$TRIXIE_SRC_LIST" ]; then
    cat > "$TRIXIE_SRC_LIST" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi
cat > "$TRIXIE_PIN" <<'PIN'
Package: *
Pin: release n=trixie
Pin-Priority: 100
PIN

apt-get update -qq
apt-get install -y -qq --no-install-recommends "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
    "${WINDOWS_PACKAGES[@]}" >/dev/null

# Only the named packages come from trixie; --no-install-recommends keeps their
# dependencies (fonts-dejavu-core, python3) on bookworm's versions.
apt-get install -y -qq --no-install-recommends -t trixie "${FROM_TRIXIE[@]}" >/dev/null

# Refuse to go on if anything but the named packages came from trixie: an
# installed version that only trixie offers is a stray.
stray=$(apt-cache policy $(dpkg-query -W -f='${Package}\n') 2>/dev/null | awk -v keep=" ${FROM_TRIXIE[*]} " '
    /^[^ ]/            { flush(); pkg = $1; sub(/:$/, "", pkg); inst = 0; trixie = 0; other = 0; next }
    /^ \*\*\* /         { inst = 1; next }
    /^     [^ ]/       { inst = 0; next }
    inst && / trixie\// { trixie = 1; next }
    inst && /http|file:/ { other = 1; next }
    function flush() { if (trixie && !other && index(keep, " " pkg " ") == 0) print pkg }
    END { flush() }')
if [ -n "$stray" ]; then
    echo "setup: packages taken from trixie that should not be: $stray" >&2
    exit 1
fi
# The validator's sources: only the upstream tarballs (--tar-only), unpacked
# as the SDK lays them out; redone when libvst3sdk-dev changes version.
vst3sdk_version=$(dpkg-query -W -f='${Version}' libvst3sdk-dev)
if [ "$(cat "$VST3SDK_SRC/.version" 2>/dev/null)" != "$vst3sdk_version" ]; then
    download=$(mktemp -d)
    chown _apt "$download" 2>/dev/null || true
    (cd "$download" && apt-get source -qq --download-only --tar-only "vst3sdk=$vst3sdk_version")
    rm -rf "$VST3SDK_SRC"
    for part in base:base pluginterfaces:pluginterfaces public-sdk:public.sdk; do
        mkdir -p "$VST3SDK_SRC/${part#*:}"
        tar -xzf "$download"/vst3sdk_*.orig-"${part%%:*}".tar.gz -C "$VST3SDK_SRC/${part#*:}" --strip-components=1
    done
    echo "$vst3sdk_version" > "$VST3SDK_SRC/.version"
    rm -rf "$download"
fi

# RtAudio's sources: the upstream tarball of trixie's newest, unpacked as it
# comes; redone when that version changes.
rtaudio_version=$(apt-cache showsrc rtaudio | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
if [ -z "$rtaudio_version" ]; then
    echo "setup: no source package of rtaudio in the archive" >&2
    exit 1
fi
if [ "$(cat "$RTAUDIO_SRC/.version" 2>/dev/null)" != "$rtaudio_version" ]; then
    download=$(mktemp -d)
    chown _apt "$download" 2>/dev/null || true
    (cd "$download" && apt-get source -qq --download-only --tar-only "rtaudio=$rtaudio_version")
    rm -rf "$RTAUDIO_SRC"
    mkdir -p "$RTAUDIO_SRC"
    tar -xJf "$download"/rtaudio_*.orig.tar.xz -C "$RTAUDIO_SRC" --strip-components=1
    echo "$rtaudio_version" > "$RTAUDIO_SRC/.version"
    rm -rf "$download"
fi

echo "setup: dpf-source $(dpkg-query -W -f='${Version}' dpf-source), libvst3sdk-dev $(dpkg-query -W -f='${Version}' libvst3sdk-dev), rtaudio $rtaudio_version (sources)"
