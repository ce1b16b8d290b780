#!/usr/bin/env bash
# Builds the optimised program and runs it with the given arguments. With none, serves in site/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$root/scripts/packages.sh"

install_missing "${build_packages[@]}" "${run_packages[@]}"
if [[ ! -f $root/build/build.ninja ]]; then
    echo "Building into $root/build" >&2
    quietly cmake -S "$root" --preset release
fi
quietly cmake --build "$root/build"

if (($# == 0)); then
    [[ -d $root/site ]] || cp -r "$root/examples/site" "$root/site"
    set -- --dir "$root/site" serve
fi
exec "$root/build/bin/q7host" "$@"
