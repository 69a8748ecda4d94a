#!/usr/bin/env bash
# Runs tst_visiblenumber on a real X screen (Xvfb) at each screen size operators have, so that what covers the
# authorization number is seen in the screen's own pixels.
set -euo pipefail
: "${RZ_BIN_DIR:?}"
status=0
for tamanho in 1280x800 1366x768 1920x1080; do
  echo "== screen $tamanho"
  (
    source "$(dirname "$0")/../support/xsessao.sh"
    trap xs_cleanup EXIT
    xs_start_display "$tamanho" 231 299
    QT_QPA_PLATFORM=xcb "$RZ_BIN_DIR/tst_visiblenumber"
  ) || status=1
done
exit $status
