#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them: scripts/fuzz.sh [SECONDS [TARGET...]], by default 180 seconds
# for each target, at most six at a time, each on a core of its own.
# A target starts from its kept inputs in fuzz/corpus/TARGET and grows its own corpus in build-fuzz/corpus/TARGET;
# an input that fails goes to build-fuzz/findings/TARGET, and the run's output to build-fuzz/logs/TARGET.log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

install_missing "${build_packages[@]}" "${fuzz_packages[@]}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

seconds=${1:-180}
shift || true
targets=("$@")
((${#targets[@]})) || mapfile -t targets < <(find fuzz -maxdepth 1 -name '*.cpp' ! -name Site.cpp ! -name Replay.cpp \
    -printf '%f\n' | sed 's/\.cpp$//' | sort)

run() {
    local target=$1 out=build-fuzz
    mkdir -p "$out/corpus/$target" "$out/findings/$target" "$out/logs"
    cp -n "fuzz/corpus/$target"/* "$out/corpus/$target/"
    # The targets change their working directory, so every path is absolute.
    "$out/bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=120 \
        -print_final_stats=1 -artifact_prefix="$PWD/$out/findings/$target/" "$PWD/$out/corpus/$target" \
        >"$out/logs/$target.log" 2>&1 && echo "$target: nothing found" || echo "$target: see $out/findings/$target"
}

for target in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= 6)); do wait -n; done
    run "$target" &
done
wait
