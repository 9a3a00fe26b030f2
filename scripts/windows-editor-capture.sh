#!/usr/bin/env bash
# Part of the Windows stage (scripts/test-windows.sh), run on the stage's X
# display from the Windows build folder, in its Wine session: opens the editor
# in a Win32 window for a few seconds, captures it twice half a second apart,
# and checks that the panel is drawn and its meters move. Wine draws OpenGL into
# an X window of its own, off the top-level window, so that one is captured.
# Usage: bash scripts/windows-editor-capture.sh <output-folder>
set -euo pipefail
out=$1

wine tests/windows/editor_window.exe bin/Tavelin-Hollowtap.vst3 8000 >"$out/editor-window.txt" 2>&1 &
editor=$!
size=""
for _ in $(seq 50); do
    size=$(tr -d '\r' <"$out/editor-window.txt" | awk '/^editor attached at /{print $4 "x" $6}')
    [ -n "$size" ] && break
    sleep 0.1
done
if [ -z "$size" ]; then
    wait "$editor" || true
    echo "the editor did not open: $(tr -d '\r' <"$out/editor-window.txt")"
    exit 1
fi
# The drawing surface: an unnamed X window of the editor's size.
surface=""
for _ in $(seq 50); do
    surface=$(xwininfo -root -tree | awk -v size="$size" '$2 == "(has" && $6 == size"+0+0" {print $1; exit}')
    [ -n "$surface" ] && break
    sleep 0.1
done
sleep 2 # a few meter updates
status=0
if [ -z "$surface" ]; then
    echo "no drawing surface of $size"
    status=1
else
    import -window "$surface" "$out/editor.png"
    sleep 0.5
    import -window "$surface" "$out/editor-later.png"
    colours=$(convert "$out/editor.png" -format '%k' info:)
    moved=$(compare -metric AE "$out/editor.png" "$out/editor-later.png" null: 2>&1 || true)
    if [ "$colours" -lt 500 ]; then
        echo "the capture holds only $colours colours: the panel is not drawn"
        status=1
    elif [ "${moved%% *}" = 0 ]; then
        echo "the meters do not move: both captures are the same"
        status=1
    fi
fi
wait "$editor" || status=1
tr -d '\r' <"$out/editor-window.txt"
echo "${size} panel with ${colours:-no} colours, ${moved:-no} pixels changed in half a second (editor.png)"
exit $status
