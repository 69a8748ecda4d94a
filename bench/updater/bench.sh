#!/usr/bin/env bash
# Moves one file over loopback with the updater's transfer code (without "chave", and with it: the signature
# fetched first, the file hashed while written and checked) and with socat writing to a file, in the same run
# and from the same kind of server, and prints the throughputs, the ratios to socat, the signature check's cost
# and the updater's peak memory. Goals (without and with "chave"): at least 0.8x socat, peak memory under 64 MiB.
#   bench/updater/bench.sh [build-dir] [size-MiB] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
size_mib=${2:-512}
runs=${3:-3}
receiver=$build/bin/renovex-bench-receiver
if [[ ! -x $receiver ]]; then
  cmake --build "$build" --target renovex-bench-receiver >/dev/null
fi
command -v socat >/dev/null || { echo "bench: socat is missing (scripts/setup installs it)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "bench: openssl is missing (scripts/setup installs it)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/renovex-bench.XXXXXX")
server_pid=
sig_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n $sig_pid ]] && kill "$sig_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bytes=$((size_mib * 1024 * 1024))
head -c "$bytes" /dev/urandom >"$work/content"
# The reply as the update server sends it: the length (64-bit little-endian), then the bytes.
perl -e 'print pack("q<", $ARGV[0])' "$bytes" >"$work/reply"
cat "$work/content" >>"$work/reply"
# A key of this run only, and the content's signature, served as NAME.sig is.
chave=$("$root/scripts/sign-update" key "$work/chave.pem")
"$root/scripts/sign-update" sign "$work/chave.pem" "$work/content" >/dev/null
perl -e 'print pack("q<", -s $ARGV[0])' "$work/content.sig" >"$work/sig-reply"
cat "$work/content.sig" >>"$work/sig-reply"

free_port() {
  perl -MIO::Socket::INET -e 'my $s = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)
    or die; print $s->sockport'
}

# One server per transfer: socat sends the reply file to the first client. It reads what the client sends
# (the name) and drops it: a server that closes with unread bytes resets the connection and loses the tail.
serve() {
  local port=$1 reply=${2:-$work/reply}
  socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" "SYSTEM:cat $reply" &
  server_pid=$!
  for _ in $(seq 100); do
    if grep -q "0100007F:$(printf '%04X' "$port") 00000000:0000 0A" /proc/net/tcp; then return; fi
    sleep 0.05
  done
  echo "bench: server did not start" >&2
  exit 1
}

now() { date +%s%N; }
rate() { awk -v b="$bytes" -v n="$1" 'BEGIN{printf "%.0f", b/1048576/(n/1e9)}'; }

best_renovex=0
best_signed=0
best_socat=0
peak_kib=0
# One transfer by the updater's code from the server(s) started for it; sets ns and raises peak_kib. Further
# arguments go to the receiver.
updater_run() {
  local t0 t1 line kib
  rm -f "$work/renovex.out"
  t0=$(now)
  line=$("$receiver" 127.0.0.1 "$port" Rodarezuror.exe "$work/renovex.out" "$@")
  t1=$(now)
  wait "$server_pid" ${sig_pid:+"$sig_pid"} 2>/dev/null || true
  server_pid=
  sig_pid=
  cmp -s "$work/content" "$work/renovex.out" || { echo "bench: updater's copy differs" >&2; exit 1; }
  ns=$((t1 - t0))
  kib=$(sed -E 's/.*peak_rss_kib=([0-9]+).*/\1/' <<<"$line")
  if ((kib > peak_kib)); then peak_kib=$kib; fi
}

for run in $(seq "$runs"); do
  port=$(free_port)
  serve "$port"
  updater_run
  ((best_renovex == 0 || ns < best_renovex)) && best_renovex=$ns

  # With "chave": the signature's server first, then the file's; both are in the time.
  port=$(free_port)
  serve "$port" "$work/sig-reply"
  sig_pid=$server_pid
  sig_port=$port
  port=$(free_port)
  serve "$port"
  updater_run "$chave" "$sig_port"
  ((best_signed == 0 || ns < best_signed)) && best_signed=$ns

  port=$(free_port)
  serve "$port"
  rm -f "$work/socat.out"
  t0=$(now)
  socat -u "TCP:127.0.0.1:$port" "CREATE:$work/socat.out"
  t1=$(now)
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  cmp -s "$work/reply" "$work/socat.out" || { echo "bench: socat's copy differs" >&2; exit 1; }
  ns=$((t1 - t0))
  ((best_socat == 0 || ns < best_socat)) && best_socat=$ns
  echo "run $run, best so far: updater $(rate "$best_renovex") MiB/s, with chave $(rate "$best_signed") MiB/s, socat $(rate "$best_socat") MiB/s"
  rm -f "$work/renovex.out" "$work/socat.out"
done

awk -v b="$bytes" -v r="$best_renovex" -v g="$best_signed" -v s="$best_socat" -v k="$peak_kib" -v runs="$runs" 'BEGIN {
  rt = b / 1048576 / (r / 1e9); gt = b / 1048576 / (g / 1e9); st = b / 1048576 / (s / 1e9);
  printf "file: %d MiB over loopback, best of %d runs\n", b / 1048576, runs;
  printf "updater transfer:            %.0f MiB/s (%.3f s)\n", rt, r / 1e9;
  printf "updater transfer with chave: %.0f MiB/s (%.3f s; signature check %+.3f s)\n", gt, g / 1e9, (g - r) / 1e9;
  printf "socat to file:               %.0f MiB/s\n", st;
  printf "ratio updater/socat: %.2f (goal >= 0.80: %s)\n", rt / st, (rt / st >= 0.8) ? "met" : "MISSED";
  printf "ratio updater with chave/socat: %.2f (goal >= 0.80: %s)\n", gt / st, (gt / st >= 0.8) ? "met" : "MISSED";
  printf "updater peak memory: %.1f MiB (goal < 64: %s)\n", k / 1024, (k < 65536) ? "met" : "MISSED";
}'
