#!/usr/bin/env bash
# The release artefacts in a clean Debian 12: a minimal bookworm root made with
# mmdebstrap from Debian's archive, in which
#  - the Debian packages install with apt (every dependency from the archive,
#    each library our binaries need resolved by what they declare), then, as
#    a user: lv2ls lists the plug-in, `hollowtap demo` renders through the
#    installed VST3, the LV2, CLAP and VST3 load and duck alike, and
#    hollowtap-jack runs headless on a dummy JACK server; purging them leaves
#    the root as it was (the check piuparts makes);
#  - in a second copy of the root, the tarball's install.sh, per user and
#    with --system, passes the same checks, and uninstall.sh leaves nothing.
# The two roots run side by side. Needs root (chroot, mounts) and Debian's
# archive; the bare root and the downloaded packages are kept in CACHE-DIR.
# Usage: clean_system.sh --prepare CACHE-DIR   (only makes the bare root, while
#                                               the artefacts build)
#        clean_system.sh DIST-DIR FORMAT-CHECKER CACHE-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mirror=http://deb.debian.org
prepare_only=no
if [ "${1:-}" = --prepare ]; then
    prepare_only=yes
    cache=$(realpath -m "$2")
else
    dist=$(realpath "$1")
    checker=$(realpath "$2")
    cache=$(realpath -m "$3")
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "clean_system: needs root, for chroot and mounts" >&2
    exit 1
fi
mkdir -p "$cache"

# The bare root: Debian's essential packages, apt and useradd, nothing else.
# Made again after a week, so its package lists stay close to the archive.
base="$cache/bookworm-root.tar"
if [ -z "$(find "$base" -mtime -7 2>/dev/null)" ]; then
    echo "clean_system: making a minimal bookworm root with mmdebstrap"
    mmdebstrap --quiet --mode=root --variant=apt --include=passwd --skip=cleanup/apt/lists \
        --aptopt='APT::Sandbox::User "root"' \
        bookworm "$cache/bookworm-root.new.tar" \
        "deb $mirror/debian bookworm main" \
        "deb $mirror/debian bookworm-updates main" \
        "deb $mirror/debian-security bookworm-security main"
    mv "$cache/bookworm-root.new.tar" "$base"
fi
[ "$prepare_only" = no ] || exit 0

# Runs one scene (a script of this folder) in a fresh copy of the root, in its
# own mount and process namespaces: every mount and every process it starts
# (a JACK server left behind included) ends with it.
run_scene() {
    local scene=$1 log=$2
    local root
    root=$(mktemp -d "$cache/root.XXXXXX")
    tar -xf "$base" -C "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mkdir -p "$root/artefacts"
    cp "$dist"/*.deb "$dist"/Tavelin-Hollowtap-*-linux-*.tar.gz "$checker" "$here/in_root.sh" "$here/$scene" \
        "$root/artefacts/"
    # Each scene its own download cache: two apt runs never share a lock.
    local archives="$cache/archives-${scene%%_*}"
    mkdir -p "$archives/partial"
    local status=0
    timeout --kill-after=10 600 unshare --mount --pid --fork --kill-child bash -c '
        set -e
        root=$1 archives=$2 scene=$3
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount --bind "$archives" "$root/var/cache/apt/archives"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            bash /artefacts/"$scene"
    ' _ "$root" "$archives" "$scene" >"$log" 2>&1 || status=$?
    rm -rf "$root"
    return $status
}

start=$(date +%s)
logs=$(mktemp -d)
run_scene packages_in_root.sh "$logs/packages.log" & packages=$!
run_scene tarball_in_root.sh "$logs/tarball.log" & tarball_pid=$!
failed=0
wait $packages || failed=1
wait $tarball_pid || failed=1
for scene in packages tarball; do
    echo "---- the $scene in a clean bookworm root"
    cat "$logs/$scene.log"
done
rm -rf "$logs"
echo "clean_system: $(( $(date +%s) - start )) s"
if [ $failed -ne 0 ]; then
    echo "clean_system: FAILED" >&2
    exit 1
fi
echo "clean_system: packages and tarball install, work and leave nothing behind"
