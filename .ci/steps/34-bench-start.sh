#!/usr/bin/env bash
# The client's start to its login window against a bare Qt window, a few runs on Xvfb; figures printed, never
# checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/bench/shell/inicio.sh" "$root/build" 5
