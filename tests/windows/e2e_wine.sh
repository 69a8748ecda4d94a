#!/usr/bin/env bash
# End to end on the Windows build: the installed Rodarezuror.exe under Wine on Xvfb against the Linux stand-in
# data server (log in, authorize for the demo holder card), then the installed Renovex.exe replacing the
# program file from the Linux stand-in update server.
#   e2e_wine.sh INSTALL_FOLDER [SCREENSHOT.png]
# Needs RZ_BIN_DIR (the Linux build's programs) and WINEPREFIX (the prefix the client was installed in).
set -euo pipefail
: "${RZ_BIN_DIR:?}" "${WINEPREFIX:?}"
install=$1
shot=${2:-}
source "$(dirname "$0")/../support/xsessao.sh"
updater_pid=""
cleanup() {
  [[ -n $updater_pid ]] && kill "$updater_pid" 2>/dev/null
  wine taskkill /F /IM Rodarezuror.exe >/dev/null 2>&1 || true
  xs_cleanup
}
trap cleanup EXIT
export WINEDEBUG=-all
fail() {
  echo "e2e_wine: FAILED: $*" >&2
  xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null >&2 || true
  exit 1
}

xs_start_display 1280x800 301 330
xs_start_server
count() {
  python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1])
c.create_collation("DATAMDY", lambda a, b: (a > b) - (a < b))
print(c.execute("select count(*) from AUTORIZACOES").fetchone()[0])' "$xs_work/demo.sqlite"
}
before=$(count)
printf '[Servidor]\r\nHost=127.0.0.1\r\nPorta=%s\r\n[Cartao]\r\nPrefixo=636019\r\n' "$xs_port" >"$install/Rodarezuror.ini"
(cd "$install" && exec wine Rodarezuror.exe >"$xs_work/client.out" 2>&1) &
xs_pids+=($!)

login=$(xs_wait_window '^Vornexa Software$' 90) || fail "no login window"
xs_focus "$login"
xdotool type --delay 60 '7'
xdotool key Return
sleep 0.5
xdotool type --delay 60 'ana123'
xdotool key Return
xs_wait_gone '^Vornexa Software$' 30 || fail "the login window is still open"
menu=$(xs_wait_window '^Rodarezuror$' 10) || fail "no main window"
xs_focus "$menu"
sleep 1

# "Autorização": the holder card, the professional, the procedure, the mobile number, "Salvar".
xdotool mousemove 266 40 click 1
sleep 2
xdotool type --delay 50 '6360199110001238'
xdotool key Return
sleep 2
xdotool key Down Down Return
sleep 0.5
xdotool key Down Down Down Return
sleep 0.5
xdotool key Return
sleep 0.5
xdotool type --delay 50 '41998765432'
sleep 0.5
xdotool key Return
sleep 0.5
xdotool key Return
sleep 3
[[ -n $shot ]] && xs_shot "$shot"
issued=$(count)
((issued == before + 1)) || fail "AUTORIZACOES went from $before to $issued rows, not one more"
xdotool key Return
echo "e2e_wine: logged in and authorized (AUTORIZACOES: $before rows, then $issued)"

# Renovex.exe fetches a new Rodarezuror.exe (the installed one with bytes appended) and replaces the program
# file, with the client ended first as the client does before it starts the updater.
wine taskkill /F /IM Rodarezuror.exe >/dev/null 2>&1 || true
sleep 2
mkdir -p "$xs_work/servidor"
{ cat "$install/Rodarezuror.exe"; printf 'versao nova'; } >"$xs_work/servidor/Rodarezuror.exe"
"$RZ_BIN_DIR/standin-updateserver" --port 0 --dir "$xs_work/servidor" >"$xs_work/updater.out" 2>&1 &
updater_pid=$!
for _ in $(seq 1 100); do
  uport=$(sed -n 's/^listening on [0-9.]*:\([0-9]*\) .*/\1/p' "$xs_work/updater.out" | head -1)
  [[ -n $uport ]] && break
  sleep 0.1
done
[[ -n $uport ]] || fail "the update server did not start"
printf '[Configuracao]\r\nsistema=Rodarezuror.exe\r\nservidor=127.0.0.1\r\nporta=%s\r\n' "$uport" >"$install/Config_System.ini"
(cd "$install" && exec wine Renovex.exe >"$xs_work/renovex.out" 2>&1) &
xs_pids+=($!)
done_box=$(xs_wait_window '^Aten' 60) || fail "no message from Renovex"
xs_focus "$done_box"
xdotool key Return
xs_wait_gone '^Renovex$' 20 || fail "Renovex did not end"
cmp -s "$install/Rodarezuror.exe" "$xs_work/servidor/Rodarezuror.exe" || fail "the program file was not replaced"
echo "e2e_wine: Renovex.exe replaced Rodarezuror.exe ($(stat -c %s "$install/Rodarezuror.exe") bytes)"
