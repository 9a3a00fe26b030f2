#!/usr/bin/env bash
# Builds what is missing and runs every test: the whole suite under a virtual X
# display (the editor tests open real windows), the JACK standalone as a
# machine without ALSA's and PulseAudio's development files builds it, then the
# engine, plug-in and host tests and the CLAP and LV2 host tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the host's concurrency test
# under ThreadSanitizer, the engine, plug-in and host tests built with clang,
# the Windows build under Wine against the Linux build
# (scripts/test-windows.sh), and last the release artefacts (Debian packages
# and the portable tarball) installed, used and removed in a clean Debian 12.
# Usage: bash scripts/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=$(nproc)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$build" -j"$jobs"
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600

# The standalone on a machine without ALSA's and PulseAudio's development
# files: they are hidden from pkg-config (all CMake asks), so it is a JACK
# client only; its JACK tests run against it.
jack_only="$build-jack-only"
hidden_pc=$(mktemp -d)
trap 'rm -rf "$hidden_pc"' EXIT
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
    for pc in "$dir"/*.pc; do
        name=$(basename "$pc")
        case "$name" in alsa.pc | libpulse*.pc) continue ;; esac
        if [ -e "$pc" ] && [ ! -e "$hidden_pc/$name" ]; then
            ln -s "$pc" "$hidden_pc/$name"
        fi
    done
done
PKG_CONFIG_LIBDIR=$hidden_pc cmake -S . -B "$jack_only" -DCMAKE_BUILD_TYPE=Release -DHOLLOWTAP_TESTS=OFF \
    -DHOLLOWTAP_BENCHMARKS=OFF ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$jack_only" -j"$jobs" --target Tavelin-Hollowtap-jack
HOLLOWTAP_JACK_PROGRAM="$(realpath "$jack_only/bin/hollowtap-jack")" HOLLOWTAP_JACK_NATIVE_AUDIO= \
    xvfb-run -a -s "-screen 0 1920x1200x24" "$build/tests/formats/formats_tests" \
    --gtest_filter='JackTest.*:NativeAudioTest.*' --gtest_brief=1

sanitized="$build-sanitize"
cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLLOWTAP_SANITIZE=ON \
    -DHOLLOWTAP_BENCHMARKS=OFF ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$sanitized" -j"$jobs" --target dsp_tests plugin_tests host_tests formats_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$sanitized/tests/dsp/dsp_tests" --gtest_brief=1
"$sanitized/tests/plugin/plugin_tests" --gtest_brief=1
"$sanitized/tests/host/host_tests" --gtest_brief=1
# The CLAP and LV2 plug-ins as hostile hosts drive them: a memory error fails.
"$sanitized/tests/formats/formats_tests" --gtest_filter='Clap*:Lv2*' --gtest_brief=1

# A project restored while the audio thread processes: any data race fails.
threaded="$build-tsan"
cmake -S . -B "$threaded" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLLOWTAP_SANITIZE_THREAD=ON \
    -DHOLLOWTAP_BENCHMARKS=OFF ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$threaded" -j"$jobs" --target host_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "$threaded/tests/host/host_tests" --gtest_filter='ConcurrencyTest.*' --gtest_brief=1

# The same sources built with clang: the plug-in bundle must load in the host
# tests, and the engine must give the same bits (the fingerprint).
clang_build="$build-clang"
CC=clang CXX=clang++ cmake -S . -B "$clang_build" -DCMAKE_BUILD_TYPE=Release ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$clang_build" -j"$jobs" --target dsp_tests plugin_tests host_tests engine_fingerprint
"$clang_build/tests/dsp/dsp_tests" --gtest_brief=1
"$clang_build/tests/plugin/plugin_tests" --gtest_brief=1
xvfb-run -a -s "-screen 0 1920x1200x24" "$clang_build/tests/host/host_tests" --gtest_brief=1
"$clang_build/bench/engine/engine_fingerprint" bench/engine/engine_fingerprint.txt

# The same sources cross-built for Windows, proven under Wine.
bash scripts/test-windows.sh "$build" "$build-windows"

# The release artefacts as a user gets them: the Debian packages (lintian
# clean) and the portable tarball, built side by side while mmdebstrap makes a
# clean bookworm root, then installed, used and removed there.
release="$build-release"
bash tests/install/clean_system.sh --prepare "$release/clean-system" & root=$!
bash scripts/package-deb.sh "$release/dist" "$release/deb" & deb=$!
bash scripts/package-tarball.sh "$release/dist" "$release/portable" & tarball=$!
wait $root && wait $deb && wait $tarball
bash tests/install/clean_system.sh "$release/dist" "$build/tests/install/hollowtap_format_check" "$release/clean-system"
