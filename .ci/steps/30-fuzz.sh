#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset fuzz, build-fuzz/), replays each seed corpus (fuzz/corpus) once
# through ctest, then runs each target for RZ_FUZZ_SECONDS (60) on a copy of its corpus. Findings are kept in
# build-fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
seconds=${RZ_FUZZ_SECONDS:-60}
cd "$root"
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset fuzz "${launcher[@]}"
cmake --build --preset fuzz
ctest --preset fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
for target in fuzz_datasetlist fuzz_reply fuzz_inflate fuzz_jsonparameter; do
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target/"* "$work/$target/"
  "$build/bin/$target" "$work/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/artifacts/$target-"
done
