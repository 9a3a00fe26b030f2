# Inside the clean root: the Debian packages installed with apt, used, purged.
# shellcheck source=in_root.sh
source /artefacts/in_root.sh
cd /artefacts || exit 1
tools=(lilv-utils jackd2 liblilv-0-0)

packages=(tavelin-hollowtap-lv2 tavelin-hollowtap-vst3 tavelin-hollowtap-clap tavelin-hollowtap-jack hollowtap)

step "apt-get update"
apt_get update
make_user
snapshot > /tmp/bare

step "installing the packages with apt, as a user would (recommended packages too)"
apt_get install ./tavelin-hollowtap-*.deb ./hollowtap_*.deb
dpkg-query -W -f='  ${Package} ${Version}\n' "${packages[@]}"
libraries_resolve /usr/lib/lv2/Tavelin-Hollowtap.lv2/*.so /usr/lib/vst3/Tavelin-Hollowtap.vst3/Contents/*/*.so \
    /usr/lib/clap/Tavelin-Hollowtap.clap /usr/bin/hollowtap-jack /usr/bin/hollowtap

step "the tools of the test (lv2ls, jackd, lilv for the checker)"
apt_get install --no-install-recommends "${tools[@]}"

step "as a user"
check_lv2ls
as_user bash -c 'cd && hollowtap demo demo >/dev/null && test -s demo/mix-ducked.wav' ||
    fail "hollowtap demo did not render through the installed VST3"
as_user bash -c 'cd && hollowtap render demo/track-dry.wav --sidechain demo/lead-kick.wav -o out.wav --json' \
    > /tmp/summary.json
grep -q '"plugin":"/usr/lib/vst3/Tavelin-Hollowtap.vst3"' /tmp/summary.json ||
    fail "hollowtap did not use /usr/lib/vst3: $(cat /tmp/summary.json)"
echo "  hollowtap demo renders through /usr/lib/vst3/Tavelin-Hollowtap.vst3"
check_formats --lv2 /usr/lib/lv2/Tavelin-Hollowtap.lv2 --vst3 /usr/lib/vst3/Tavelin-Hollowtap.vst3 \
    --clap /usr/lib/clap/Tavelin-Hollowtap.clap
check_jack_standalone hollowtap-jack

step "purging the packages, then the tools"
apt_get purge "${packages[@]}"
apt_get autoremove --purge
apt_get purge "${tools[@]}"
apt_get autoremove --purge
same_as /tmp/bare "installing and purging the packages"
