#!/usr/bin/env bash
# Checks the formatting, builds with warnings as errors and runs the tests under the sanitizers.
# Arguments go to ctest: ./test.sh -R Exchange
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

for preset in asan tsan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    scripts/with-postgres.sh "${fixed_addresses[@]}" ctest --preset "$preset" --parallel "$(nproc)" "$@"
done
