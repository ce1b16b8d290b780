# shellcheck shell=bash
# The Debian packages that the project needs, and their installation. Sourced by the scripts at the top.

build_packages=(g++ cmake ninja-build libace-dev libcli11-dev libcurl4-openssl-dev libssl-dev unixodbc-dev libstb-dev)
# What the sample site stores its records with, and what reads them back.
run_packages=(libsqliteodbc sqlite3)
test_packages=(clang-format clang-tidy libgtest-dev libgmock-dev odbc-postgresql postgresql)
fuzz_packages=(clang libclang-rt-14-dev)

# Installs those of the named packages that are missing. Leaves standard output alone.
install_missing() {
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    if ((EUID != 0)); then
        command -v sudo > /dev/null || {
            echo "Missing packages: ${missing[*]}. As root: apt-get install ${missing[*]}" >&2
            return 1
        }
        as_root=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -qq --yes --no-install-recommends "${missing[@]}" >&2
}

# Runs a step and shows its output only when it fails, so that what is printed is the program's own.
quietly() {
    local output
    output=$("$@" 2>&1) || {
        echo "$output" >&2
        return 1
    }
}
