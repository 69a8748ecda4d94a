#!/usr/bin/env bash
# Runs the login benchmark once per case so it keeps building and running; its figures are printed, never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/bin/bench_login"
if [[ ! -x $bench ]]; then
  echo "bench_login not built: skipped"
  exit 0
fi
"$bench" --runs 1
