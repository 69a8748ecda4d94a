#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for 60 s on a copy of its seed corpus (fuzz/corpus).
# Findings are kept in build-fuzz/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZ_FUZZ=ON
cmake --build "$build" --target fuzz_datasetlist fuzz_reply fuzz_inflate
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
for target in fuzz_datasetlist fuzz_reply fuzz_inflate; do
  mkdir -p "$work/$target"
  cp "$root/fuzz/corpus/$target/"* "$work/$target/"
  "$build/bin/$target" "$work/$target" -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/artifacts/$target-"
done
