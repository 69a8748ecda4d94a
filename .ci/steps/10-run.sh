#!/usr/bin/env bash
# The README's run command on a fresh build folder, as a new user meets it: scripts/run configures, builds the
# client and the data server, starts both under Xvfb and ends the client once its login window shows. The
# folder sits beside build/ and is configured by the same preset (dev) as the test build, so that ccache, when
# installed, serves the objects that build compiled.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-run
rm -rf "$build"
source "$root/tests/support/xsessao.sh"
cleanup() {
  xs_cleanup
  rm -rf "$build"
}
trap cleanup EXIT
xs_start_display 1280x800 161 230

started=$(date +%s)
RZ_BUILD_DIR=$build timeout 1500 bash "$root/scripts/run" --smoke
echo "10-run: passed in $(($(date +%s) - started)) s (fresh build folder $build)"
