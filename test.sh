#!/usr/bin/env bash
# Checks the formatting, builds with warnings as errors, runs the tests under the sanitizers and, when it is given
# no arguments, clang-tidy over the whole tree. Arguments go to ctest: ./test.sh -R Exchange
# The database tests run against SQLite and against a throw-away PostgreSQL server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

install_missing "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"

find hardware_q7 host platform q7host tests fuzz bench \( -name '*.h' -o -name '*.cpp' \) \
    -exec clang-format --dry-run --Werror {} +

# g++ 12's sanitizers cannot start where the kernel spreads addresses widely; not every container allows the remedy.
fixed_addresses=(setarch --addr-no-randomize)
"${fixed_addresses[@]}" true 2>/dev/null || fixed_addresses=()

# clang-tidy runs beside the builds and the tests, at the lowest priority, and is waited for at the end.
tidy=""
if (($# == 0)); then
    cmake --preset clang-tools > /dev/null
    setsid --wait nice -n 19 run-clang-tidy -quiet -j "$(nproc)" -p build-clang-tools > build-clang-tools/clang-tidy.log 2>&1 &
    tidy=$!
    trap 'kill -- -"$tidy" 2>/dev/null || true' EXIT
fi

for preset in asan tsan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    scripts/with-postgres.sh "${fixed_addresses[@]}" ctest --preset "$preset" --parallel "$(nproc)" "$@"
done

if [[ -n $tidy ]]; then
    echo "Waiting for clang-tidy" >&2
    wait "$tidy" || {
        grep -E -A3 '(error|warning): ' build-clang-tools/clang-tidy.log >&2 || cat build-clang-tools/clang-tidy.log >&2
        echo "clang-tidy found the faults above (build-clang-tools/clang-tidy.log)" >&2
        exit 1
    }
    trap - EXIT
fi
