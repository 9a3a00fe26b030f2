# Where install.sh puts Tavelin Hollowtap and where uninstall.sh looks for it,
# one place so that the two always agree. Sourced by both.
#
# choose_folders ACTION [--system]: ACTION says what --system does in
# /usr/local ("writes into", "removes from"). Sets mode, lv2, vst3, clap, bin,
# share and manifest, or exits with the usage.
choose_folders() {
    script=$(basename "$0")
    action=$1
    shift
    mode=user
    case "${1:-}" in
        "") ;;
        --system) mode=system ;;
        -h | --help)
            echo "usage: $0 [--system]   (--system: for every user, in /usr/local, as root)"
            exit 0
            ;;
        *) folders_usage ;;
    esac
    [ $# -le 1 ] || folders_usage

    if [ "$mode" = system ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "$script: --system $action /usr/local: run it as root (sudo $0 --system)" >&2
            exit 1
        fi
        lv2=/usr/local/lib/lv2 vst3=/usr/local/lib/vst3 clap=/usr/local/lib/clap
        bin=/usr/local/bin share=/usr/local/share
    else
        : "${HOME:?$script: HOME is not set}"
        lv2=$HOME/.lv2 vst3=$HOME/.vst3 clap=$HOME/.clap
        bin=$HOME/.local/bin share=${XDG_DATA_HOME:-$HOME/.local/share}
    fi
    manifest=$share/tavelin-hollowtap/installed-files
}

folders_usage() {
    echo "usage: $0 [--system]" >&2
    exit 2
}
