#!/usr/bin/env bash
# The README's run command on a fresh build folder, as a new user meets it: scripts/run configures, builds the
# client and the data server, starts both under Xvfb and ends the client once its login window shows. The
# folder sits beside build/ and is configured by the same preset (dev) as the test build, so that ccache, when
# installed, serves the objects that build compiled.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-run
rm -rf "$build"
xvfb=""
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  [[ -n $xvfb ]] && wait "$xvfb" 2>/dev/null || true
  rm -rf "$build"
}
trap cleanup EXIT

for d in $(seq 161 230); do
  if [[ ! -e /tmp/.X$d-lock && ! -e /tmp/.X11-unix/X$d ]]; then
    Xvfb ":$d" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$d"
    for _ in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && break 2
      sleep 0.1
    done
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
  fi
done
[[ -n $xvfb ]] || { echo "10-run: no X display came up" >&2; exit 1; }

started=$(date +%s)
RZ_BUILD_DIR=$build timeout 1500 bash "$root/scripts/run" --smoke
echo "10-run: passed in $(($(date +%s) - started)) s (fresh build folder $build)"
