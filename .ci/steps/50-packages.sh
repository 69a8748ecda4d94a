#!/usr/bin/env bash
# Builds the Debian packages, installs them on this machine with dpkg -i, starts the data server with the
# command and user of its systemd unit, runs the installed client's --version headless, checks that a member
# of the operators' group may replace the program file (what the updater does), verifies the units with
# systemd-analyze where it exists, and removes the packages again.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}
[[ $(id -u) -eq 0 ]] || { echo "50-packages: needs root (dpkg -i); skipped"; exit 0; }

cmake --build "$build"
rm -f "$build"/rodarezuror*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/rodarezuror_*.deb "$build"/rodarezuror-dataserver_*.deb "$build"/rodarezuror-updateserver_*.deb)
ls -l "${debs[@]}"

server_pid=""
cleanup() {
  set +e
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  dpkg --purge rodarezuror rodarezuror-dataserver rodarezuror-updateserver >/dev/null 2>&1
  rm -rf /var/lib/rodarezuror-dataserver
}
trap cleanup EXIT
dpkg -i "${debs[@]}"

# The data server as its unit starts it: ExecStart under User=, with a free port instead of 540 so that it
# cannot collide with a server already on this machine (the command line wins over the settings file).
unit=$(dpkg -L rodarezuror-dataserver | grep '/rodarezuror-dataserver.service$')
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
user=$(sed -n 's/^User=//p' "$unit")
out=$(mktemp)
# shellcheck disable=SC2086 # the unit's command line, split as systemd splits it (no quotes in it)
runuser -u "$user" -- $exec_start --port 0 >"$out" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on //p' "$out" | head -1)
  [[ -n $port ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $port ]] || { cat "$out" >&2; echo "50-packages: the installed data server did not start" >&2; exit 1; }
reply=$(curl -sf "http://127.0.0.1:$port/datasnap/rest/TSM/Versao/")
echo "installed data server, user $user, port $port: $reply"
[[ $reply == '{"result":["2.0.3"]}' ]]
db=$(ls -l /var/lib/rodarezuror-dataserver/dados.sqlite)
echo "$db"
[[ $db == *" $user $user "* ]]

version=$(QT_QPA_PLATFORM=offscreen /opt/rodarezuror/Rodarezuror --version)
echo "installed client: $version"
[[ $version == "Rodarezuror 2.0.3" ]]
QT_QPA_PLATFORM=offscreen rodarezuror --version >/dev/null

# What Renovex does, as an operator in group rodarezuror (not root): a new file beside the program, renamed
# over it.
runuser -u nobody -g rodarezuror -- sh -c \
  'cp /opt/rodarezuror/Rodarezuror /opt/rodarezuror/.novo && mv -f /opt/rodarezuror/.novo /opt/rodarezuror/Rodarezuror'
if runuser -u nobody -- sh -c 'touch /opt/rodarezuror/.x' 2>/dev/null; then
  echo "50-packages: a user outside the group could write the program folder" >&2
  exit 1
fi
echo "program folder: $(stat -c '%A %U:%G' /opt/rodarezuror); a group member replaced the program file"

if command -v systemd-analyze >/dev/null; then
  for u in $(dpkg -L rodarezuror-dataserver rodarezuror-updateserver | grep '\.service$'); do
    systemd-analyze verify "$u"
    echo "systemd-analyze verify $(basename "$u"): ok"
  done
fi
