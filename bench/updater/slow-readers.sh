#!/usr/bin/env bash
# Memory of the stand-in update server while N clients ask for a file of SIZE MiB and never read the reply:
# its resident memory before, while they wait (the server has sent what the sockets take) and its peak.
# Figures are printed, never checked.
#   bench/updater/slow-readers.sh [--server BIN] [build-dir] [N=100] [SIZE=64]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=""
if [[ ${1:-} == --server ]]; then
  server=$2
  shift 2
fi
build=${1:-$root/build}
clients=${2:-100}
size=${3:-64}
if [[ -z $server ]]; then
  server=$build/bin/standin-updateserver
  [[ -x $server ]] || cmake --build "$build" --target standin-updateserver >/dev/null
fi

work=$(mktemp -d /tmp/rz-slow-readers.XXXXXX)
pid=""
holder=""
cleanup() {
  # Processes ended here report SIGTERM through wait: not the script's failure.
  local p
  for p in $holder $pid; do
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/files"
head -c $((size * 1024 * 1024)) /dev/urandom >"$work/files/Rodarezuror.exe"
"$server" --port 0 --dir "$work/files" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 100); do
  grep -qs '^listening on ' "$work/out" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on [^:]*:\([0-9]*\) .*/\1/p' "$work/out")
[[ -n $port ]] || { cat "$work/err" >&2; exit 1; }
mib() { awk -v k="$1:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }

before=$(mib VmRSS)
# One perl process holds every client: each sends the name and never reads.
perl -MIO::Socket::INET -e '
  my ($port, $n) = @ARGV;
  my @s;
  for (1 .. $n) {
    my $s = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $port) or die "connect: $!";
    syswrite($s, "Rodarezuror.exe");
    push @s, $s;
  }
  sleep 3600;' "$port" "$clients" &
holder=$!
sleep 5
echo "standin-updateserver $(basename "$server"), $clients clients not reading a $size MiB file:" \
  "before $before MiB, while they wait $(mib VmRSS) MiB, peak $(mib VmHWM) MiB"
