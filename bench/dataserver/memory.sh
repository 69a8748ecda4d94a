#!/usr/bin/env bash
# Memory of the stand-in data server under large request bodies, measured from outside on a fresh SQLite
# database (one server per case, so each peak is its own):
#   - N parallel Commandos_SQLs bodies of SIZE MiB (a valid command that changes no row), for each N given:
#     the server's peak (VmHWM), its resident memory after the burst (VmRSS), the statuses, and the slowest
#     of the ordinary Pesquisar requests sent every 0.2 s meanwhile;
#   - the HTTP edge probes: Content-Length -1 and 2^64+1, a 1 MB request line, a 100 KiB header value (status
#     and time to the reply), a 100 MiB chunked body (status, time and the server's peak).
# Figures are printed; with --check, the run fails when a peak passes BUDGET+BASE MiB (BASE+64 for the
# chunked body), a request goes unanswered, an ordinary Pesquisar takes a second or more, or a probe gets
# another status than 400, 414, 431 or 413.
# The command's literal is plain text, so on SQLite it passes the database's largest text (TamanhoResposta,
# counted in UTF-16) and is refused before it runs; with --escaped it is written as \u0078 escapes, six bytes
# a character, and the database runs it.
#   bench/dataserver/memory.sh [--server BIN] [--size MiB] [--parallel "1 4 8"] [--escaped] [--no-probes]
#                              [--check BUDGET BASE] [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=""
size=63
parallel="1 4 8"
probes=1
escaped=0
budget=""
base=""
while (($#)); do
  case $1 in
    --server) server=$2; shift ;;
    --size) size=$2; shift ;;
    --parallel) parallel=$2; shift ;;
    --no-probes) probes=0 ;;
    --escaped) escaped=1 ;;
    --check) budget=$2; base=$3; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "memory: unknown option $1" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
build=${build:-${RZ_BUILD_DIR:-$root/build}}
if [[ -z $server ]]; then
  server=$build/bin/standin-dataserver
  [[ -x $server ]] || cmake --build "$build" --target standin-dataserver
fi
export LC_ALL=C

work=$(mktemp -d /tmp/rz-memory.XXXXXX)
pid=""
failed=0
cleanup() {
  # A server ended here reports SIGTERM through wait: not the script's failure.
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_server() {
  rm -f "$work/db.sqlite" "$work/out"
  "$server" --db "$work/db.sqlite" --port 0 "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 100); do
    grep -qs '^listening on ' "$work/out" && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on //p' "$work/out")
  [[ -n $port ]] || { cat "$work/err" >&2; exit 1; }
  base_url="http://127.0.0.1:$port/datasnap/rest/TSM"
  # The first request opens the database connection of a worker: part of the base, not of the burst.
  curl -s -o /dev/null "$base_url/Versao/"
}
stop_server() {
  kill "$pid" && wait "$pid" 2>/dev/null || true
  pid=""
}
# A field of /proc/PID/status in MiB.
mib() { awk -v k="$1:" '$1 == k { printf "%.0f", $2 / 1024 }' "/proc/$pid/status"; }

# A valid command of SIZE MiB: its literal matches no row, so nothing changes.
perl -e '
  my ($size, $escaped) = @ARGV;
  my $total = $size * 1024 * 1024;
  my $head = "{\"COMANDO\":\"update LOJAS set NOME = NOME where CODIGO = \x27";
  my $tail = "\x27\"}";
  my $unit = $escaped ? "\\u0078" : "x";
  my $n = int(($total - length($head) - length($tail)) / length($unit));
  print $head, $unit x $n, " " x ($total - length($head) - length($tail) - $n * length($unit)), $tail;' \
  "$size" "$escaped" >"$work/body"

pesquisar="select%20CODIGO%2C%20FANTASIA%20from%20LOJAS%20where%20CODIGO%20%3D%20%2712%27/"

# Ordinary Pesquisar requests every 0.2 s until the file "stop" exists; one time (s) and status per line.
ordinary() {
  while [[ ! -e $work/stop ]]; do
    curl -s -o /dev/null -m 30 -w '%{http_code} %{time_total}\n' "$base_url/Pesquisar/$pesquisar" || echo "000 30"
    sleep 0.2
  done >"$work/ordinary"
}

echo "$server: ${size} MiB Commandos_SQLs bodies$( ((escaped)) && echo ", escaped"), SQLite"
for n in $parallel; do
  start_server
  before=$(mib VmRSS)
  rm -f "$work/stop" "$work"/status.*
  ordinary &
  watcher=$!
  t0=$(date +%s%N)
  posts=()
  for i in $(seq 1 "$n"); do
    curl -s -o "$work/reply.$i" -m 120 -w '%{http_code}\n' -H 'Content-Type: text/plain;charset=UTF-8' \
      --data-binary @"$work/body" "$base_url/%22Commandos_SQLs%22/" >"$work/status.$i" &
    posts+=($!)
  done
  wait "${posts[@]}" || true
  t1=$(date +%s%N)
  touch "$work/stop"
  wait "$watcher"
  sleep 1
  peak=$(mib VmHWM)
  after=$(mib VmRSS)
  statuses=$(cat "$work"/status.* | sort | uniq -c | awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }')
  slowest=$(awk 'BEGIN { m = 0 } { if ($2 > m) m = $2; if ($1 != "200") bad++ } END { printf "%.0f ms%s", m * 1000, (bad ? " (" bad " not 200)" : "") }' "$work/ordinary")
  printf '%2d parallel: base %4s MiB  peak %5s MiB  after %4s MiB  %5.1f s  replies: %s  slowest Pesquisar: %s\n' \
    "$n" "$before" "$peak" "$after" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')" "$statuses" "$slowest"
  if [[ -n $budget ]]; then
    if ((peak > budget + base)); then
      echo "memory: peak $peak MiB passes the budget $budget MiB + base $base MiB" >&2
      failed=1
    fi
    if grep -qv '^\(200\|500\|503\)$' "$work"/status.*; then
      echo "memory: a request was not answered (200, 500 or 503)" >&2
      failed=1
    fi
    for i in $(seq 1 "$n"); do
      if ! grep -q '^{"\(result\|error\)":' "$work/reply.$i"; then
        echo "memory: reply $i is not the protocol's: $(head -c 200 "$work/reply.$i")" >&2
        failed=1
      fi
    done
    if awk '$1 != "200" || $2 >= 1 { bad = 1 } END { exit !bad }' "$work/ordinary"; then
      echo "memory: an ordinary Pesquisar took a second or more, or failed" >&2
      failed=1
    fi
  fi
  stop_server
done

if ((probes)); then
  start_server
  # Sends a raw request head (and optionally a body from a command) and prints the status line's code and the
  # time to it; "none" when the connection closed without a reply.
  probe() {
    printf '%s' "$1" >"$work/head"
    perl -MIO::Socket::INET -MTime::HiRes=time -e '
      my ($port, $file) = @ARGV;
      open(my $f, "<", $file) or die; local $/; my $head = <$f>;
      my $s = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $port) or die "connect: $!";
      $SIG{PIPE} = "IGNORE";
      my $t0 = time;
      $head =~ s/\\r\\n/\r\n/g;
      syswrite($s, $head);
      my $line = <$s>;
      my $code = defined $line && $line =~ m{^HTTP/1\.\d (\d+)} ? $1 : "none";
      printf "%s after %.0f ms", $code, (time - $t0) * 1000;' "$port" "$work/head"
  }
  line=$(perl -e 'print "/datasnap/rest/TSM/EchoString/", "a" x (1024 * 1024), "/"')
  long_value=$(perl -e 'print "a" x (100 * 1024)')
  post="POST /datasnap/rest/TSM/%22Commandos_SQLs%22/ HTTP/1.1\r\nHost: x\r\n"
  echo "probes:"
  # Label, expected status, request head.
  expect() {
    local label=$1 want=$2 got
    got=$(probe "$3")
    printf '  %-32s %s\n' "$label" "$got"
    if [[ -n $budget && ${got%% *} != "$want" ]]; then
      echo "memory: $label answered ${got%% *}, not $want" >&2
      failed=1
    fi
  }
  expect "Content-Length: -1" 400 "${post}Content-Length: -1\r\n\r\n"
  expect "Content-Length: 2^64+1" 400 "${post}Content-Length: 18446744073709551617\r\n\r\n"
  expect "Content-Length: 12abc" 400 "${post}Content-Length: 12abc\r\n\r\n"
  expect "request line of 1 MiB" 414 "GET $line HTTP/1.1\r\nHost: x\r\n\r\n"
  expect "header value of 100 KiB" 431 "GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: x\r\nX-Long: $long_value\r\n\r\n"
  before=$(mib VmRSS)
  t0=$(date +%s%N)
  code=$(head -c $((100 * 1024 * 1024)) /dev/zero | curl -s -o /dev/null -m 60 -w '%{http_code}' \
    -H 'Transfer-Encoding: chunked' -X POST -T - "$base_url/%22Commandos_SQLs%22/" || true)
  t1=$(date +%s%N)
  sleep 1
  peak=$(mib VmHWM)
  printf '  %-32s %s after %.0f ms; base %s MiB, peak %s MiB, after %s MiB\n' "100 MiB chunked body" \
    "$code" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e6 }')" "$before" "$peak" "$(mib VmRSS)"
  # The body's cap is 64 MiB: the refused body never takes more than that above the base.
  if [[ -n $budget ]] && { [[ $code != 413 ]] || ((peak > base + 64)); }; then
    echo "memory: the 100 MiB chunked body answered $code with a peak of $peak MiB (base $base + 64 MiB cap)" >&2
    failed=1
  fi
  stop_server
fi
exit "$failed"
