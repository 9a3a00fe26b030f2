#!/usr/bin/env bash
# Runs every recipe of the README's "Ducking files without a DAW" and of the
# guide as written, with the bare command name on the PATH, each in a fresh
# folder of small files named as the recipes name them, and the guide's Slurm
# script and Kubernetes command as two of their tasks would run. A recipe that
# fails fails the test.
# Usage: recipes.sh HOLLOWTAP README.md docs/hollowtap.md
set -euo pipefail
tool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/inputs"
ln -s "$tool" "$work/bin/hollowtap"
export PATH="$work/bin:$PATH"

# Inputs with the recipes' names: the demo's bass-and-pad track and its kick.
cd "$work/inputs"
hollowtap demo scene >/dev/null
for name in music guitar pad; do cp scene/track-dry.wav "$name.wav"; done
for name in voice snare; do cp scene/lead-kick.wav "$name.wav"; done
hollowtap render music.wav -o music.flac --set depth=0 >/dev/null
hollowtap render music.wav -o music.mp3 --set depth=0 >/dev/null
mkdir stems
for song in verse chorus; do
    cp scene/track-dry.wav "stems/$song-bass.wav"
    cp scene/lead-kick.wav "stems/$song-kick.wav"
done
rm -r scene

# The shell blocks that call the tool, one recipe each.
recipes=0
for document in "$@"; do
    while IFS= read -r -d '' recipe; do
        recipes=$((recipes + 1))
        echo "--- recipe $recipes from $(basename "$document"):"
        echo "$recipe"
        rm -rf "$work/run"
        cp -r "$work/inputs" "$work/run"
        (cd "$work/run" && bash -euo pipefail -c "$recipe" >/dev/null)
        if [ -e "$work/run/ducking-report.jsonl" ]; then
            test "$(wc -l < "$work/run/ducking-report.jsonl")" -eq 2
        fi
    done < <(awk '
        /^```sh$/ { inside = 1; block = ""; next }
        /^```$/ && inside { inside = 0; if (block ~ /hollowtap (render|demo|params|programs)/ && block !~ /JOB_COMPLETION_INDEX/) printf "%s%c", block, 0; next }
        inside { block = block $0 "\n" }' "$document")
done
# The Slurm array script, as tasks 0 and 1 run it: one render each, one JSON line in each task's file.
for document in "$@"; do
    while IFS= read -r -d '' script; do
        recipes=$((recipes + 1))
        echo "--- Slurm script from $(basename "$document"), tasks 0 and 1"
        rm -rf "$work/run"
        cp -r "$work/inputs" "$work/run"
        printf '%s' "$script" > "$work/run/ducking.sbatch"
        (
            cd "$work/run"
            ls stems/*-bass.wav > ducking-tracks.txt
            mkdir ducking-reports
            for task in 0 1; do
                SLURM_ARRAY_TASK_ID=$task bash ducking.sbatch > "ducking-reports/$task.json"
            done
            test "$(cat ducking-reports/*.json | wc -l)" -eq 2
        )
    done < <(awk '
        /^```bash$/ { inside = 1; block = ""; next }
        /^```$/ && inside { inside = 0; if (block ~ /#SBATCH/) printf "%s%c", block, 0; next }
        inside { block = block $0 "\n" }' "$document")
done
# The Kubernetes container's command, as indexes 0 and 1 run it.
for document in "$@"; do
    while IFS= read -r -d '' command; do
        recipes=$((recipes + 1))
        echo "--- Kubernetes command from $(basename "$document"), indexes 0 and 1"
        rm -rf "$work/run"
        cp -r "$work/inputs" "$work/run"
        (
            cd "$work/run"
            ls stems/*-bass.wav > ducking-tracks.txt
            for index in 0 1; do
                JOB_COMPLETION_INDEX=$index sh -c "$command"
            done
            test "$(cat ducking-reports/0.json ducking-reports/1.json | wc -l)" -eq 2
        )
    done < <(awk '
        /^```sh$/ { inside = 1; block = ""; next }
        /^```$/ && inside { inside = 0; if (block ~ /JOB_COMPLETION_INDEX/) printf "%s%c", block, 0; next }
        inside { block = block $0 "\n" }' "$document")
done
if [ "$recipes" -lt 5 ]; then
    echo "only $recipes recipes found" >&2
    exit 1
fi
echo "all $recipes recipes ran"
