#!/usr/bin/env bash
# The Windows stage of scripts/test.sh: builds the Windows bundles and test
# programs (scripts/build-windows.sh) and proves them under Wine, headless, in
# a Wine prefix of the Windows build's own, against the Linux build:
#   - the plug-in DLLs import only Windows' own DLLs;
#   - the engine calls no function of the C maths library;
#   - Steinberg's validator, built for Windows, passes plain and extensive;
#   - the class IDs read the same as the Linux build's;
#   - the VST3 and the CLAP render the format scene as on Linux, bit for bit
#     (fixed settings, the six programs, automation);
#   - the engine's fingerprint equals the committed one;
#   - the editor, attached to a Win32 window as a Windows DAW does it, draws
#     the panel and its meters move (captured to <windows-build>/windows-stage);
#   - the release zip (scripts/package-windows.sh) unpacks to bundles that the
#     validator passes, its DLLs stripped to within 10 % of the Linux build's.
# Usage: bash scripts/test-windows.sh [linux-build-dir] [windows-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Wine's desktop process takes the display of the first program started: the
# whole stage runs on one virtual X display.
if [ -z "${HOLLOWTAP_WINDOWS_STAGE_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env HOLLOWTAP_WINDOWS_STAGE_DISPLAY=1 bash "$0" "$@"
fi
linux=$(realpath "${1:-build}")
windows=${2:-build-windows}

bash scripts/build-windows.sh "$windows" >/dev/null
windows=$(realpath "$windows")
cmake --build "$linux" -j"$(nproc)" --target vst3_validator format_scene_prints Tavelin-Hollowtap-vst3 \
    Tavelin-Hollowtap-clap >/dev/null

# From here on each check counts its own failure.
set +e
failures=0
pass() { echo "windows: ok   $1"; }
fail() { echo "windows: FAIL $1" >&2; failures=$((failures + 1)); }
check() { if [ "$1" -eq 0 ]; then pass "$2"; else fail "$2"; fi; }

vst3_code=bin/Tavelin-Hollowtap.vst3/Contents/x86_64-win/Tavelin-Hollowtap.vst3
# Windows' own DLLs; anything else (libstdc++-6.dll, libwinpthread-1.dll, ...)
# would have to ship beside the plug-in.
system_dlls='^(kernel32|user32|gdi32|opengl32|comdlg32|msvcrt|advapi32|shell32|ole32|oleaut32|winmm|version|shlwapi|comctl32|dwmapi|uxtheme)\.dll$'
for dll in "$windows/$vst3_code" "$windows"/bin/Tavelin-Hollowtap.clap "$windows"/bin/Tavelin-Hollowtap.lv2/*.dll; do
    others=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' \
        | grep -Ev "$system_dlls" || true)
    [ -z "$others" ]
    check $? "${dll#"$windows"/} imports only Windows' own DLLs${others:+ (also: $others)}"
done

libm=$(x86_64-linux-gnu-g++ -print-file-name=libm.so.6 2>/dev/null || g++ -print-file-name=libm.so.6)
cmake -DNM=x86_64-w64-mingw32-nm -DLIBM="$libm" -DENGINE="$windows/dsp/libhollowtap_dsp.a" \
    -P tests/dsp/EngineImportsNoMaths.cmake >/dev/null
check $? "the engine calls no function of the C maths library"

# One Wine server for the whole stage: each program start then costs little.
export WINEPREFIX="$windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
out="$windows/windows-stage"
rm -rf "$out"
mkdir -p "$out/unpacked"
BUILD_DIR="$windows" bash scripts/package-windows.sh "$out/dist" >/dev/null
unzip -q "$out"/dist/*.zip -d "$out/unpacked"
unpacked_vst3=$(echo "$out"/unpacked/*/Tavelin-Hollowtap.vst3)

# The slow checks side by side, from the Windows build folder; each leaves its
# output in name.txt and its exit status in name.rc. The editor needs a
# display of its own.
in_background() {
    local name=$1
    shift
    (
        cd "$windows"
        set +e
        "$@" >"$out/$name.txt" 2>&1
        echo $? >"$out/$name.rc"
    ) &
}
in_background validator wine tools/vst3validator/vst3_validator.exe bin/Tavelin-Hollowtap.vst3
in_background validator-extensive wine tools/vst3validator/vst3_validator.exe -e bin/Tavelin-Hollowtap.vst3
in_background prints wine tests/windows/format_scene_prints.exe bin/Tavelin-Hollowtap.vst3 bin/Tavelin-Hollowtap.clap
in_background fingerprint wine tests/windows/engine_fingerprint.exe "$root/bench/engine/engine_fingerprint.txt"
in_background editor bash "$root/scripts/windows-editor-capture.sh" "$out"
in_background validator-unpacked wine tools/vst3validator/vst3_validator.exe "$unpacked_vst3"

"$linux/tools/vst3validator/vst3_validator" "$linux/bin/Tavelin-Hollowtap.vst3" >"$out/validator-linux.txt" 2>&1 || true
"$linux/tests/formats/format_scene_prints" "$linux/bin/Tavelin-Hollowtap.vst3" "$linux/bin/Tavelin-Hollowtap.clap" \
    >"$out/prints-linux.txt"
wait

for mode in plain extensive; do
    name=validator${mode/plain/}
    name=${name/extensive/-extensive}
    result=$(tr -d '\r' <"$out/$name.txt" | grep -E '^Result: ' | tail -1)
    [ "$(cat "$out/$name.rc")" -eq 0 ] && [[ "$result" == *" 0 tests failed" ]]
    check $? "Steinberg's validator, Windows build, $mode: ${result:-no result}"
done

cids() { tr -d '\r' <"$1" | awk '/^\tcid = /{print $3}'; }
windows_cids=$(cids "$out/validator.txt")
linux_cids=$(cids "$out/validator-linux.txt")
[ -n "$linux_cids" ] && [ "$windows_cids" = "$linux_cids" ]
check $? "class IDs read the same as on Linux: $(echo $windows_cids)"

tr -d '\r' <"$out/prints.txt" | grep -E '^(in|vst3|clap) ' >"$out/prints-windows.txt" || true
[ "$(cat "$out/prints.rc")" -eq 0 ] && diff "$out/prints-linux.txt" "$out/prints-windows.txt" >"$out/prints.diff"
check $? "VST3 and CLAP render as on Linux, bit for bit: $(grep -c . "$out/prints-linux.txt") renderings (see $out/prints.diff)"

[ "$(cat "$out/fingerprint.rc")" -eq 0 ]
check $? "engine fingerprint of the Windows build: $(tr -d '\r' <"$out/fingerprint.txt" | tail -1)"

[ "$(cat "$out/editor.rc")" -eq 0 ]
check $? "editor in a Win32 window: $(tr -d '\r' <"$out/editor.txt" | tail -1)"

result=$(tr -d '\r' <"$out/validator-unpacked.txt" | grep -E '^Result: ' | tail -1)
[ "$(cat "$out/validator-unpacked.rc")" -eq 0 ] && [[ "$result" == *" 0 tests failed" ]]
check $? "the release zip $(basename "$out"/dist/*.zip) unpacks to a bundle the validator passes: ${result:-no result}"
(cd "$out/dist" && sha256sum --quiet -c ./*.sha256)
check $? "the zip's SHA-256 checksum file matches"

# Stripped sizes: the Windows DLLs carry the C++ runtime, the Linux ones share it.
strip_size() {
    local copy="$out/stripped"
    cp "$2" "$copy"
    "$1" --strip-unneeded "$copy"
    stat -c %s "$copy"
}
for pair in "Tavelin-Hollowtap.vst3/Contents/x86_64-win/Tavelin-Hollowtap.vst3:Tavelin-Hollowtap.vst3/Contents/x86_64-linux/Tavelin-Hollowtap.so" \
    "Tavelin-Hollowtap.clap:Tavelin-Hollowtap.clap"; do
    windows_size=$(stat -c %s "$(dirname "$unpacked_vst3")/${pair%%:*}")
    linux_size=$(strip_size strip "$linux/bin/${pair#*:}")
    [ $((windows_size * 10)) -le $((linux_size * 11)) ]
    check $? "stripped ${pair%%:*}: $windows_size bytes on Windows, $linux_size on Linux"
done

if [ "$failures" -ne 0 ]; then
    echo "windows: $failures checks failed; outputs in $out" >&2
    exit 1
fi
echo "windows: all checks passed"
