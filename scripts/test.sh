#!/usr/bin/env bash
# Builds what is missing and runs every test: the whole suite under a virtual X
# display (the editor tests open real windows), then the engine, plug-in and
# host tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# host's concurrency test under ThreadSanitizer, and the engine, plug-in and
# host tests built with clang; last the release artefacts (Debian packages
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

sanitized="$build-sanitize"
cmake -S . -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLLOWTAP_SANITIZE=ON \
    -DHOLLOWTAP_BENCHMARKS=OFF ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$sanitized" -j"$jobs" --target dsp_tests plugin_tests host_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$sanitized/tests/dsp/dsp_tests" --gtest_brief=1
"$sanitized/tests/plugin/plugin_tests" --gtest_brief=1
"$sanitized/tests/host/host_tests" --gtest_brief=1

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

# The release artefacts as a user gets them: the Debian packages (lintian
# clean) and the portable tarball, built side by side while mmdebstrap makes a
# clean bookworm root, then installed, used and removed there.
release="$build-release"
bash tests/install/clean_system.sh --prepare "$release/clean-system" & root=$!
bash scripts/package-deb.sh "$release/dist" "$release/deb" & deb=$!
bash scripts/package-tarball.sh "$release/dist" "$release/portable" & tarball=$!
wait $root && wait $deb && wait $tarball
bash tests/install/clean_system.sh "$release/dist" "$build/tests/install/hollowtap_format_check" "$release/clean-system"
