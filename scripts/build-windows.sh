#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with Debian's mingw-w64: the VST3
# bundle, the CLAP and the LV2 bundle in <build-dir>/bin, with a static runtime
# (they need only Windows' own DLLs), and the programs the Windows stage of
# scripts/test.sh runs under Wine. Installs the compiler and Wine first
# (through scripts/setup.sh) when they are missing.
# Usage: bash scripts/build-windows.sh [build-dir]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null \
    || [ ! -d /usr/src/vst3sdk/public.sdk ]; then
    bash scripts/setup.sh
fi
# The toolchain file counts only when the build folder is made.
toolchain=()
[ -f "$build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"} >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "build-windows: $build/bin/Tavelin-Hollowtap.vst3, $build/bin/Tavelin-Hollowtap.clap, $build/bin/Tavelin-Hollowtap.lv2"
