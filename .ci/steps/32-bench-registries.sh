#!/usr/bin/env bash
# Runs the registry benchmarks briefly; their figures are printed, never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# "Profissionais" from the click to the painted rows: 5,000 rows, one run.
"$root/build/bin/bench_lista" 5000 1
bench="$root/build/bin/bench_modelo"
if [[ ! -x $bench ]]; then
  echo "bench_modelo not built (Google Benchmark missing?): skipped"
  exit 0
fi
"$bench" --benchmark_min_time=0.05
