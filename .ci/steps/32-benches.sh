#!/usr/bin/env bash
# Every benchmark of bench/list, briefly, so that each keeps building and running; their figures are printed,
# never checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/bench/run" --short --build "$root/build"
