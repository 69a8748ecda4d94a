#!/usr/bin/env bash
# Slow and idle clients against the stand-in data server: opens N connections that send one header line a
# second (never finishing their request) and N that send nothing, then times M ordinary Pesquisar requests
# (curl, one connection each) while they are all open, and the same M with no slow clients for comparison.
# Prints median, 95th percentile and worst latency in ms. Figures are printed, never checked.
#   bench/dataserver/slow.sh [build-dir] [N=64] [M=200]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${RZ_BUILD_DIR:-$root/build}}
slow=${2:-64}
requests=${3:-200}
server=$build/bin/standin-dataserver
[[ -x $server ]] || cmake --build "$build" --target standin-dataserver
export LC_ALL=C

work=$(mktemp -d /tmp/rz-slow.XXXXXX)
pid=""
children=()
cleanup() {
  local p
  for p in "${children[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${children[@]}"; do wait "$p" 2>/dev/null || true; done
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --db "$work/slow.sqlite" --port 0 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$work/out" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on //p' "$work/out")
[[ -n $port ]] || { cat "$work/err" >&2; exit 1; }
url="http://127.0.0.1:$port/datasnap/rest/TSM/Pesquisar/select%20CODIGO%2C%20FANTASIA%20from%20LOJAS%20where%20CODIGO%20%3D%20%2712%27/"

# Prints "median p95 worst" in ms for M requests.
measure() {
  local i
  for i in $(seq 1 "$requests"); do
    curl -s -o /dev/null -w '%{http_code} %{time_total}\n' "$url"
  done >"$work/times"
  if grep -qv '^200 ' "$work/times"; then
    echo "slow: a request was not answered 200:" >&2
    grep -v '^200 ' "$work/times" | head -3 >&2
  fi
  awk '{ print $2 * 1000 }' "$work/times" | sort -n | awk '
    { v[NR] = $1 }
    END { printf "median %.1f ms  p95 %.1f ms  worst %.1f ms", v[int((NR + 1) / 2)], v[int(NR * 0.95)], v[NR] }'
}

echo "alone:                            $(measure)"

# One perl process holds every slow and idle connection, so the bench itself adds little load.
perl -MIO::Socket::INET -e '
  my ($port, $n) = @ARGV;
  my (@slow, @idle);
  for (1 .. $n) {
    my $s = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $port) or die "connect: $!";
    $s->autoflush(1);
    print $s "GET /datasnap/rest/TSM/Versao/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    push @slow, $s;
    push @idle, IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $port) || die "connect: $!";
  }
  $SIG{PIPE} = "IGNORE";
  while (1) { sleep 1; print $_ "X-Lento: 1\r\n" for @slow; }
' "$port" "$slow" &
children+=($!)
sleep 1
echo "with $slow slow + $slow idle clients: $(measure)"
