#!/usr/bin/env bash
# Checks the formatting, builds with warnings as errors and runs the tests under the sanitizers.
# Arguments go to ctest: ./test.sh -R Exchange
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

install_missing "${build_packages[@]}" "${test_packages[@]}"

find hardware_q7 host platform q7host tests \( -name '*.h' -o -name '*.cpp' \) \
    -exec clang-format --dry-run --Werror {} +

cmake --preset asan
cmake --build --preset asan
ctest --preset asan --parallel "$(nproc)" "$@"
