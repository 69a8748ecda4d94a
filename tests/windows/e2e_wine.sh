#!/usr/bin/env bash
# End to end on the Windows build: the installed Rodarezuror.exe under Wine on Xvfb against the Linux stand-in
# data server (log in, authorize for the demo holder card), then the update hand-off: the client told of a new
# version starts Renovex.exe, which replaces the program file from the Linux stand-in update server.
#   e2e_wine.sh INSTALL_FOLDER [SCREENSHOT.png]
# Needs RZ_BIN_DIR (the Linux build's programs), RZ_WINDOWS_BIN_DIR (the Windows build's) and WINEPREFIX (the
# prefix the client was installed in); RZ_DISPLAYS="FIRST LAST" picks the Xvfb displays (default 301 to 330).
set -euo pipefail
: "${RZ_BIN_DIR:?}" "${RZ_WINDOWS_BIN_DIR:?}" "${WINEPREFIX:?}"
install=$1
shot=${2:-}
source "$(dirname "$0")/../support/xsessao.sh"
cleanup() {
  wine taskkill /F /IM Rodarezuror.exe >/dev/null 2>&1 || true
  wine taskkill /F /IM Renovex.exe >/dev/null 2>&1 || true
  xs_cleanup
}
trap cleanup EXIT
export WINEDEBUG=-all
fail() {
  echo "e2e_wine: FAILED: $*" >&2
  xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null >&2 || true
  exit 1
}

# shellcheck disable=SC2086
xs_start_display 1280x800 ${RZ_DISPLAYS:-301 330}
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

# The update hand-off. The served program is the client linked with the next version (rz_next_client.exe of
# the Windows build); a second data server on the same database announces that version. The installed client
# says so, starts renovex.exe beside itself and ends; Renovex.exe fetches the program from the Linux stand-in
# update server and replaces the program file. Renovex starts nothing: the operator starts the new client.
wine taskkill /F /IM Rodarezuror.exe >/dev/null 2>&1 || true
xs_wait_gone '^Rodarezuror$' 20 || fail "the client did not end"
mkdir -p "$xs_work/servidor"
cp "$RZ_WINDOWS_BIN_DIR/rz_next_client.exe" "$xs_work/servidor/Rodarezuror.exe"
version() { (cd "$install" && wine "$1" --version </dev/null 2>/dev/null | tr -d '\r'); }
installed=$(version Rodarezuror.exe)
served=$(version "$(winepath -w "$xs_work/servidor/Rodarezuror.exe")")
[[ $served == "Rodarezuror "* && $served != "$installed" ]] ||
  fail "the served program reports \"$served\", the installed one \"$installed\""
printf '[Servidor]\nVersao=%s\n' "${served#Rodarezuror }" >"$xs_work/proxima.ini"
"$RZ_BIN_DIR/standin-dataserver" --port 0 --db "$xs_work/demo.sqlite" --config "$xs_work/proxima.ini" \
  --port-file "$xs_work/proxima.porta" >/dev/null 2>"$xs_work/proxima.err" &
xs_pids+=($!)
"$RZ_BIN_DIR/standin-updateserver" --port 0 --dir "$xs_work/servidor" --port-file "$xs_work/atualizacao.porta" \
  >"$xs_work/updater.out" 2>&1 &
xs_pids+=($!)
for _ in $(seq 1 100); do
  [[ -s $xs_work/proxima.porta && -s $xs_work/atualizacao.porta ]] && break
  sleep 0.1
done
read -r dport _ <"$xs_work/proxima.porta" || fail "the second data server did not start"
read -r uport _ <"$xs_work/atualizacao.porta" || fail "the update server did not start"
printf '[Servidor]\r\nHost=127.0.0.1\r\nPorta=%s\r\n[Cartao]\r\nPrefixo=636019\r\n' "$dport" >"$install/Rodarezuror.ini"
printf '[Configuracao]\r\nsistema=Rodarezuror.exe\r\nservidor=127.0.0.1\r\nporta=%s\r\n' "$uport" >"$install/Config_System.ini"

(cd "$install" && exec wine Rodarezuror.exe >"$xs_work/client2.out" 2>&1) &
xs_pids+=($!)
notice=$(xs_wait_window '^Mensgem Informativa$' 90) || fail "the client did not announce the update"
xs_focus "$notice"
xdotool key Return
done_box=$(xs_wait_window '^Aten' 90) || fail "no message from Renovex"
xs_wait_gone '^Vornexa Software$' 1 || fail "the client still shows its login window"
xs_focus "$done_box"
xdotool key Return
xs_wait_gone '^Renovex$' 20 || fail "Renovex did not end"
cmp -s "$install/Rodarezuror.exe" "$xs_work/servidor/Rodarezuror.exe" || fail "the program file was not replaced"
now=$(version Rodarezuror.exe)
[[ $now == "$served" ]] || fail "the new program reports \"$now\", not \"$served\""
echo "e2e_wine: told of ${served#Rodarezuror }, Renovex.exe replaced Rodarezuror.exe (\"$installed\" -> \"$now\")"

# The new client opens its login window: the server expects its version, so no update is asked for again.
(cd "$install" && exec wine Rodarezuror.exe >"$xs_work/client3.out" 2>&1) &
xs_pids+=($!)
xs_wait_window '^Vornexa Software$' 90 >/dev/null || fail "the new client did not open its login window"
xs_wait_gone '^Mensgem Informativa$' 1 || fail "the new client asks for an update again"
echo "e2e_wine: the new client opened its login window"
