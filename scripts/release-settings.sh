# Sourced by the packaging scripts. The version lives in one place, the
# top-level project(); release times are the last commit's, so that two runs
# on one commit give the same bytes.

# Prints the project's version, or stops the calling script with a message.
project_version() {
    local version
    version=$(sed -n 's/^project([^)]* VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
    if [ -z "$version" ]; then
        echo "$(basename "$0" .sh): no version in CMakeLists.txt's project()" >&2
        exit 1
    fi
    echo "$version"
}

# Files get the last commit's time unless SOURCE_DATE_EPOCH says otherwise.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
