#!/usr/bin/env bash
# Slow and idle clients against the data server, briefly: the latency of ordinary requests while 64 of each
# are connected. Figures printed, never checked (bench/dataserver/lentos.sh for the full run).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/bench/dataserver/lentos.sh" "$root/build" 64 50
