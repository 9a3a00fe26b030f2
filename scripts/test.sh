#!/usr/bin/env bash
# Builds what is missing and runs every test: the whole suite under a virtual X
# display (the editor tests open real windows), then the engine, plug-in and
# host tests and the CLAP and LV2 host tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the host's concurrency test under
# ThreadSanitizer, and the engine, plug-in and host tests built with clang.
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
