#!/usr/bin/env bash
# Checks the LV2 bundle's Turtle the way Debian's tools can: lilv (lv2info)
# loads it beside the LV2 specifications with no warning or error, and
# sord_validate finds it valid against the LV2 schemas and specifications
# (lv2-dev), plus the few third-party terms DPF writes (vocabulary.ttl).
# Usage: check_lv2_ttl.sh BUNDLE_DIR VOCABULARY_TTL
set -euo pipefail
bundle=$1
vocabulary=$2
uri=urn:tavelin:hollowtap

lv2_bundles=$(dpkg -L lv2-dev | grep -E '^/usr/lib/lv2/[^/]+\.lv2$')
world=$(mktemp -d)
trap 'rm -rf "$world"' EXIT
for lv2_bundle in $lv2_bundles; do ln -s "$lv2_bundle" "$world/"; done
ln -s "$(realpath "$bundle")" "$world/"

if ! LV2_PATH=$world lv2info "$uri" > "$world.info" 2> "$world.log"; then
    echo "lv2info could not load $uri:"; cat "$world.log"; rm -f "$world.info" "$world.log"; exit 1
fi
if [ -s "$world.log" ]; then
    echo "lilv warned while loading $uri:"; cat "$world.log"; rm -f "$world.info" "$world.log"; exit 1
fi
grep -q 'Class: *Dynamics Plugin' "$world.info" || { echo "not filed as a dynamics plug-in:"; cat "$world.info"; exit 1; }
rm -f "$world.info" "$world.log"

schema_ttl=$(for lv2_bundle in $lv2_bundles; do ls "$lv2_bundle"/*.ttl; done)
# shellcheck disable=SC2086
sord_validate $schema_ttl "$vocabulary" "$bundle"/*.ttl
echo "LV2 bundle $bundle: lilv loads it without a warning, sord_validate finds no error"
