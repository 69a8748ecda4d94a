#!/usr/bin/env bash
# Updater benchmark, small size: shows the transfer code against socat and its peak memory. The figures are
# printed for reading, not asserted (the full 512 MiB run is bench/updater/bench.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/bench/updater/bench.sh" "$root/build" 128 1
