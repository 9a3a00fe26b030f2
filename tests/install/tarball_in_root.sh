# Inside the clean root, none of our packages: the tarball per user and for
# every user, on the libraries a desktop has.
# shellcheck source=in_root.sh
source /artefacts/in_root.sh
cd /artefacts || exit 1
# What every desktop has: X11, OpenGL, and ALSA and PulseAudio's client
# libraries (for a standalone that plays without JACK).
desktop=(libx11-6 libxext6 libxrandr2 libxcursor1 libgl1 libasound2 libpulse0)
tools=(lilv-utils jackd2 liblilv-0-0)

step "apt-get update; a desktop's X11 and OpenGL libraries, the tools of the test"
apt_get update
apt_get install --no-install-recommends "${desktop[@]}"
tar -xzf Tavelin-Hollowtap-*.tar.gz
unpacked=$(ls -d /artefacts/Tavelin-Hollowtap-*/)
libraries_resolve "$unpacked"/lib/lv2/*/*.so "$unpacked"/lib/vst3/*/Contents/*/*.so "$unpacked"/lib/clap/*.clap \
    "$unpacked"/bin/hollowtap-jack
apt_get install --no-install-recommends "${tools[@]}"
make_user
chmod -R a+rX /artefacts

step "install.sh for the user"
snapshot > /tmp/bare
as_user find /home/tester | sort > /tmp/home-bare
as_user "$unpacked/install.sh" | sed 's/^/  /'
# Installing again replaces the first copy and lists nothing twice.
as_user "$unpacked/install.sh" >/dev/null
manifest=/home/tester/.local/share/tavelin-hollowtap/installed-files
[ -z "$(sort "$manifest" | uniq -d)" ] || fail "the manifest lists a path twice"
check_lv2ls
check_formats --lv2 /home/tester/.lv2/Tavelin-Hollowtap.lv2 --vst3 /home/tester/.vst3/Tavelin-Hollowtap.vst3 \
    --clap /home/tester/.clap/Tavelin-Hollowtap.clap
check_jack_standalone /home/tester/.local/bin/hollowtap-jack
as_user "$unpacked/uninstall.sh" | sed 's/^/  /'
as_user find /home/tester | sort > /tmp/home-after
left=$(comm -13 /tmp/home-bare /tmp/home-after)
[ -z "$left" ] || fail "uninstall.sh left in the home: $left"
same_as /tmp/bare "install.sh and uninstall.sh for the user"

step "install.sh --system"
"$unpacked/install.sh" --system | sed 's/^/  /'
check_lv2ls
check_formats --lv2 /usr/local/lib/lv2/Tavelin-Hollowtap.lv2 --vst3 /usr/local/lib/vst3/Tavelin-Hollowtap.vst3 \
    --clap /usr/local/lib/clap/Tavelin-Hollowtap.clap
check_jack_standalone hollowtap-jack
"$unpacked/uninstall.sh" --system | sed 's/^/  /'
same_as /tmp/bare "install.sh --system and uninstall.sh --system"
