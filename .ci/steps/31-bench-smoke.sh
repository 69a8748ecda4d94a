#!/usr/bin/env bash
# Runs the decode benchmark briefly so it keeps building and running; its figures are printed, never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/bin/bench_decode"
if [[ ! -x $bench ]]; then
  echo "bench_decode not built (Google Benchmark missing?): skipped"
  exit 0
fi
"$bench" --benchmark_min_time=0.05
