#!/usr/bin/env bash
# The network of scripts/network (PostgreSQL, two data servers, nginx with TLS) under load over https:
# 8 clients × 50 authorizations, then a second burst during which one data server is killed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
cmake --build "$build" --target tst_network standin-dataserver
RZ_BUILD_DIR=$build bash "$root/scripts/network" --run env QT_QPA_PLATFORM=offscreen "$build/bin/tst_network"
