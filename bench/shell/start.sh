#!/usr/bin/env bash
# The client's start to its login window against a bare Qt window, whole processes on an Xvfb display, the
# client pointed at a stand-in data server (its start asks the server's date and version). With OTHER-BUILD-DIR,
# also the client against the client of that build (another commit's), alternately in the same run.
#   bench/shell/start.sh [BUILD-DIR] [RUNS] [OTHER-BUILD-DIR]   (default build, 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export RZ_BIN_DIR=$(realpath "${1:-$root/build}")/bin
runs=${2:-15}
for b in bench_start bench_window Rodarezuror standin-dataserver; do
  if [[ ! -x $RZ_BIN_DIR/$b ]]; then
    echo "$b not built: skipped"
    exit 0
  fi
done
source "$root/tests/support/xsessao.sh"
trap xs_cleanup EXIT
xs_start_display 1280x800 161 200
xs_start_server
mkdir -p "$xs_work/cliente"
cp "$RZ_BIN_DIR/Rodarezuror" "$xs_work/cliente/"
printf '[Servidor]\nHost=127.0.0.1\nPorta=%s\n' "$xs_port" >"$xs_work/cliente/Rodarezuror.ini"
export QT_QPA_PLATFORM=xcb
"$RZ_BIN_DIR/bench_start" "$runs" "Vornexa Software" "$xs_work/cliente/Rodarezuror" -- \
  "Janela vazia" "$RZ_BIN_DIR/bench_window"
if [[ -n ${3:-} ]]; then
  other=$(realpath "$3")/bin/Rodarezuror
  [[ -x $other ]] || { echo "$other not built"; exit 1; }
  mkdir -p "$xs_work/outro"
  cp "$other" "$xs_work/outro/"
  cp "$xs_work/cliente/Rodarezuror.ini" "$xs_work/outro/"
  echo "this client against the one of $3:"
  "$RZ_BIN_DIR/bench_start" "$runs" "Vornexa Software" "$xs_work/cliente/Rodarezuror" -- \
    "Vornexa Software" "$xs_work/outro/Rodarezuror"
fi
