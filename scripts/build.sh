#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the plug-in and the tools, installs the
# plug-in in every format (~/.vst3, ~/.lv2, ~/.clap, and the JACK standalone in
# ~/.local/bin), installs hollowtap into ~/.local/bin and renders the demo scene.
# Usage: bash scripts/build.sh [build-dir]   (DPF_DIR=/path/to/dpf to use another DPF)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

bash scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${DPF_DIR:+-DDPF_DIR="$DPF_DIR"}
cmake --build "$build" -j"$(nproc)"
cmake --build "$build" --target install-plugins
cmake --build "$build" --target install-hollowtap
if [ -x "$build/tools/hollowtap/hollowtap" ]; then
    "$build/tools/hollowtap/hollowtap" demo hollowtap-demo
fi
