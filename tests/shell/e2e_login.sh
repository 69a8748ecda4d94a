#!/usr/bin/env bash
# End to end: the real Rodarezuror executable against the stand-in data server, logged in through the real
# login window under Xvfb, keys typed with xdotool as an operator would.
set -euo pipefail
: "${RZ_BIN_DIR:?}"
source "$(dirname "$0")/../support/xsessao.sh"
trap xs_cleanup EXIT

xs_start_display
xs_start_server
xs_start_client

login=$(xs_wait_window '^Vornexa Software$' 30) || { echo "FAIL: no login window"; cat "$xs_work/client.out"; exit 1; }
xs_focus "$login"
xdotool type --delay 40 '7'
xdotool key Return
sleep 0.5
xdotool type --delay 40 'ana123'
xdotool key Return

if ! xs_wait_gone '^Vornexa Software$' 20; then
  echo "FAIL: the login window is still open"
  xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null || true
  exit 1
fi
if xdotool search --onlyvisible --name '^Mensagem' >/dev/null 2>&1; then
  echo "FAIL: a message window is open after the login"
  exit 1
fi
if ! kill -0 "$xs_client" 2>/dev/null; then
  echo "FAIL: the client ended"
  cat "$xs_work/client.out"
  exit 1
fi
main=$(xs_wait_window '^Rodarezuror$' 5) || { echo "FAIL: no main window"; exit 1; }

# The report settings window is made once the login is done: "Relatório Autorizações", then "&Configurar".
xs_focus "$main"
xdotool mousemove 396 40 click 1
sleep 1.5
xdotool key alt+c
config=$(xs_wait_window '^Configuração de relatório$' 10) || {
  echo "FAIL: \"Configurar\" showed no report settings window"
  exit 1
}
xs_focus "$config"
xdotool key Escape
xs_wait_gone '^Configuração de relatório$' 10 || { echo "FAIL: the report settings window stays open"; exit 1; }
echo "e2e login: passed"
