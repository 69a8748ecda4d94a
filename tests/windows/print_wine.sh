#!/usr/bin/env bash
# Printing through Wine's spooler for real: a private CUPS daemon (its own folder, a free port on 127.0.0.1)
# with a raw queue whose socket back end sends the job to a socat listener that writes it to a file; Wine shows
# the queue as a Windows printer, and tst_platform's rawJobReachesQueue sends a text-mode job to it and compares
# the file's bytes. Installs cups and socat when missing (through sudo when not root). Needs WINEPREFIX (a session already
# started, as .ci/steps/60-windows.sh does) and the Windows build in BUILD (default build-windows).
#   tests/windows/print_wine.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows}
: "${WINEPREFIX:?}"

need=()
for p in cups socat; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
dir=$(mktemp -d /tmp/rz-cups.XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir"/{spool,tmp,cache,state,log,out}
chmod 1777 "$dir/tmp" "$dir/out"
pids=()
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # cupsd writes its cache as it ends.
  wait "${pids[@]}" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

port=$(free_port)
cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
pids+=($!)
export CUPS_SERVER=127.0.0.1:$port
for _ in $(seq 1 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done

# CUPS 2.4's file: back end writes nothing for a raw queue (no filter runs to write it): the socket back end and a
# listener keep the job's bytes instead.
listen=$(free_port)
capture=$dir/out/job.prn
socat -u "TCP-LISTEN:$listen,bind=127.0.0.1,reuseaddr,fork" "OPEN:$capture,creat,append" </dev/null \
  >"$dir/log/socat.out" 2>&1 &
pids+=($!)
queue=RodarezurorTexto
lpadmin -p "$queue" -E -v "socket://127.0.0.1:$listen" -m raw 2>/dev/null

started=$(date +%s)
status=0
RZ_PRINT_QUEUE=$queue RZ_PRINT_CAPTURE="Z:$capture" \
  ctest --test-dir "$build" -R '^tst_platform$' --output-on-failure || status=$?
# A skipped case would pass with nothing printed.
if [[ ! -s $capture ]]; then
  echo "print_wine: the queue received no job" >&2
  status=1
fi
if ((status)); then
  echo "print_wine: CUPS's log:" >&2
  cat "$dir/log/error_log" >&2 2>/dev/null || true
fi
echo "print_wine: $( ((status)) && echo FAILED || echo passed) in $(($(date +%s) - started)) s"
exit "$status"
