#!/usr/bin/env bash
# Runs tst_numerovisivel on a real X screen (Xvfb) at each screen size operators have, so that what covers the
# authorization number is seen in the screen's own pixels.
set -euo pipefail
: "${RZ_BIN_DIR:?}"
status=0
for tamanho in 1280x800 1366x768 1920x1080; do
  xvfb=""
  for d in $(seq 231 299); do
    if [[ ! -e /tmp/.X$d-lock && ! -e /tmp/.X11-unix/X$d ]]; then
      Xvfb ":$d" -screen 0 "${tamanho}x24" -nolisten tcp >/dev/null 2>&1 &
      xvfb=$!
      for _ in $(seq 1 50); do
        DISPLAY=":$d" xdpyinfo >/dev/null 2>&1 && break 2
        sleep 0.1
      done
      kill "$xvfb" 2>/dev/null || true
      xvfb=""
    fi
  done
  [[ -n $xvfb ]] || { echo "numero_visivel: no X display came up" >&2; exit 1; }
  echo "== screen $tamanho"
  DISPLAY=":$d" QT_QPA_PLATFORM=xcb "$RZ_BIN_DIR/tst_numerovisivel" || status=1
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
exit $status
