#!/usr/bin/env bash
# Runs the decode benchmarks briefly so they keep building and running; their figures are printed, never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# dsdump against a process that only inflates the same stream, whole processes.
"$root/build/bin/bench_dsdump" 3
bench="$root/build/bin/bench_decode"
if [[ ! -x $bench ]]; then
  echo "bench_decode not built (Google Benchmark missing?): skipped"
  exit 0
fi
"$bench" --benchmark_min_time=0.05
