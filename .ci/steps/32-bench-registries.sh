#!/usr/bin/env bash
# Runs the registry grid's model benchmark briefly; its figures are printed, never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/bin/bench_modelo"
if [[ ! -x $bench ]]; then
  echo "bench_modelo not built (Google Benchmark missing?): skipped"
  exit 0
fi
"$bench" --benchmark_min_time=0.05
