#!/usr/bin/env bash
# The data server's memory from outside: 8 parallel 63 MiB Commandos_SQLs bodies must keep its peak (VmHWM)
# under the default body budget (MemoriaCorpos, 256 MiB) plus a base of 64 MiB (the server at rest takes
# about 20), each answered in the protocol's form, with an ordinary Pesquisar answered within a second
# meanwhile (once with a plain command, too long as text for SQLite, once with an escaped one that runs); the
# HTTP edge probes must get 400, 414, 431 and 413 at once, the 100 MiB chunked body within the
# 64 MiB body cap over the base. Then the update server's memory under 100 clients that do not read a 64 MiB
# file, printed only.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
cmake --build "$build" --target standin-dataserver standin-updateserver
bash "$root/bench/dataserver/memory.sh" --parallel 8 --check 256 64 "$build"
# The same bodies written as escapes, short enough as text for SQLite to run them.
bash "$root/bench/dataserver/memory.sh" --parallel 8 --escaped --no-probes --check 256 64 "$build"
bash "$root/bench/updater/slow-readers.sh" "$build" 100 64
