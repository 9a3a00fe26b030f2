#!/usr/bin/env bash
# Checks the shared libraries that binaries need against
# packaging/runtime-libraries.txt and prints what each one is for; fails on a
# library the table does not know (with --portable: one the tarball may not
# leave to the system), and on a binary whose dynamic table cannot be read.
# Usage: check-runtime-libraries.sh [--portable] BINARY...
set -euo pipefail
table="$(dirname "$0")/runtime-libraries.txt"
portable=no
if [ "${1:-}" = --portable ]; then
    portable=yes
    shift
fi

declare -A allowed purpose
while read -r soname may rest; do
    case "$soname" in '#'* | '') continue ;; esac
    allowed[$soname]=$may
    purpose[$soname]=$rest
done < "$table"

status=0
declare -A seen
for binary in "$@"; do
    needed=$(readelf -d "$binary" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') || true
    if ! readelf -d "$binary" >/dev/null 2>&1; then
        echo "$binary: not a dynamically linked binary" >&2
        status=1
        continue
    fi
    for library in $needed; do
        if [ -z "${allowed[$library]:-}" ]; then
            echo "$binary needs $library, which no shipped binary should" >&2
            status=1
        elif [ "$portable" = yes ] && [ "${allowed[$library]}" != yes ]; then
            echo "$binary needs $library, which the portable build links in" >&2
            status=1
        else
            seen[$library]=1
        fi
    done
done
for library in $(printf '%s\n' "${!seen[@]}" | sort); do
    printf '  %-22s %s\n' "$library" "${purpose[$library]}"
done
exit $status
