# Shared by the scenes that run inside the clean root (sourced, as root there).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt_get() {
    apt-get -o APT::Sandbox::User=root -o Dpkg::Use-Pty=0 -qq "$@" >/dev/null
}
step() { echo "* $*"; }
fail() {
    echo "FAILED: $*"
    exit 1
}

# Every file of the root but the ones any package operation touches (apt's
# and dpkg's own state, logs, caches) and the test user's home.
snapshot() {
    find / -xdev \( -path /proc -o -path /dev -o -path /tmp -o -path /artefacts -o -path /home \
        -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log \
        -o -path /root -o -path /run \) -prune -o -print | sort
}
# Fails when the root's files differ from the snapshot given: one left
# behind, or one taken away.
same_as() {
    local before=$1 what=$2
    snapshot > /tmp/after
    local left gone
    left=$(comm -13 "$before" /tmp/after)
    gone=$(comm -23 "$before" /tmp/after)
    [ -z "$left" ] || fail "$what left behind: $left"
    [ -z "$gone" ] || fail "$what took away: $gone"
    echo "  nothing left behind, nothing taken away"
}

# Each library a binary needs resolves from what is installed.
libraries_resolve() {
    local binary missing
    for binary in "$@"; do
        missing=$(ldd "$binary" | grep 'not found' || true)
        [ -z "$missing" ] || fail "$binary needs a library no package brought: $missing"
    done
    echo "  every library resolves: $*"
}

# The test user's command prefix. setpriv and env replace themselves with the
# command, so one started in the background is signalled through its $!.
as_tester=(setpriv --reuid=tester --regid=tester --init-groups
    env -i HOME=/home/tester PATH=/home/tester/.local/bin:/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8)
as_user() {
    "${as_tester[@]}" "$@"
}

make_user() {
    useradd --create-home --shell /bin/bash tester
}

# The installed LV2 is listed by URI in the folders LV2 hosts search.
check_lv2ls() {
    as_user lv2ls > /tmp/lv2ls
    grep -qx 'urn:tavelin:hollowtap' /tmp/lv2ls || fail "lv2ls does not list urn:tavelin:hollowtap: $(cat /tmp/lv2ls)"
    echo "  lv2ls lists urn:tavelin:hollowtap"
}

# The plug-ins load and duck alike (the checker renders one scene through each).
check_formats() {
    local status=0
    as_user /artefacts/hollowtap_format_check "$@" > /tmp/formats.log 2>&1 || status=$?
    sed 's/^/  /' /tmp/formats.log
    [ $status -eq 0 ] || fail "the formats do not work as installed"
}

# hollowtap-jack starts without a display on a dummy JACK server, shows its
# ports and runs until it is told to stop.
check_jack_standalone() {
    local program=$1
    "${as_tester[@]}" jackd --name clean --no-realtime -d dummy --rate 48000 --period 256 >/tmp/jackd.log 2>&1 &
    local server=$!
    local tries=0
    until as_user env JACK_DEFAULT_SERVER=clean jack_lsp >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 50 ] || fail "jackd did not start: $(cat /tmp/jackd.log)"
        sleep 0.1
    done
    "${as_tester[@]}" JACK_DEFAULT_SERVER=clean "$program" >/tmp/standalone.log 2>&1 &
    local standalone=$!
    tries=0
    until as_user env JACK_DEFAULT_SERVER=clean jack_lsp 2>/dev/null | grep -q 'Tavelin Hollowtap:audio_out_2'; do
        tries=$((tries + 1))
        kill -0 $standalone 2>/dev/null || fail "$program ended: $(cat /tmp/standalone.log)"
        [ $tries -lt 100 ] || fail "$program shows no ports: $(cat /tmp/standalone.log)"
        sleep 0.1
    done
    sleep 1
    kill -0 $standalone 2>/dev/null || fail "$program ended while running: $(cat /tmp/standalone.log)"
    kill -INT $standalone
    local waited=0
    while kill -0 $standalone 2>/dev/null; do
        waited=$((waited + 1))
        [ $waited -lt 50 ] || fail "$program did not end on SIGINT: $(cat /tmp/standalone.log)"
        sleep 0.1
    done
    kill -TERM $server
    wait $server || true
    echo "  $program runs headless on a dummy JACK server and shows its ports"
}
