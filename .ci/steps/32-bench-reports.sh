#!/usr/bin/env bash
# Runs the report benchmark on 1,000 rows so it keeps building and running; its figures are printed, never
# checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/bin/bench_relatorio"
if [[ ! -x $bench ]]; then
  echo "bench_relatorio not built: skipped"
  exit 0
fi
"$bench" 1000
