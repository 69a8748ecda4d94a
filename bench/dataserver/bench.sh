#!/usr/bin/env bash
# Pesquisar over loopback against the database's own time for the same statement.
#   bench/dataserver/bench.sh [--smoke] [--config FILE] [build-dir]
# Without --config it runs on a fresh SQLite file; --config names a server INI of a PostgreSQL database (the
# rows of supplier 99 there are replaced).
# Prints, for a one-row query and a 50,000-row query: requests per second, median latency of the server
# (one connection, wrk), the median time of the statement run straight on the database through the same driver
# (standin-dataserver --time-sql), and the ratio server / database. Then the HTTP floor: the same server's HTTP
# layer (cpp-httplib with the server's own connection handling) answering every request with an empty handler
# (standin-dataserver --http-floor), and the two ratios of the goals, all from this one run. The one-row query
# and the floor are timed alternately, five slices each, and each side's figure is the median of its slices'
# medians, so that both meet the same moments of the machine:
#   stand-in 1-row Pesquisar / HTTP floor        goal <= 1.5
#   50k-row Pesquisar / statement alone          goal <= 1.2
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
duration=10
config=""
while [[ ${1:-} == --* ]]; do
  case $1 in
    --smoke) duration=2 ;;
    --config) config=$(realpath "${2:?--config needs a file}"); shift ;;
    *) echo "bench: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=${1:-${RZ_BUILD_DIR:-$root/build}}
server=$build/bin/standin-dataserver
if [[ ! -x $server ]]; then
  cmake --build "$build" --target standin-dataserver
fi
export LC_ALL=C

work=$(mktemp -d /tmp/rz-bench.XXXXXX)
pid=""
floor_pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [[ -n $floor_pid ]] && kill "$floor_pid" 2>/dev/null && wait "$floor_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

urlenc() {
  local s=$1 out="" c h i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [a-zA-Z0-9._~-]) out+=$c ;;
      *) printf -v h '%%%02X' "'$c"; out+=$h ;;
    esac
  done
  printf '%s' "$out"
}

if [[ -n $config ]]; then
  dbargs=(--config "$config")
else
  dbargs=(--db "$work/bench.sqlite")
fi
start_server() { # out-file err-file args...: starts the server in the background, sets started_pid and started_port
  local out=$1 err=$2
  shift 2
  "$server" "$@" --port 0 >"$out" 2>"$err" &
  started_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^listening on ' "$out" && break
    sleep 0.1
  done
  started_port=$(sed -n 's/^listening on //p' "$out")
  [[ -n $started_port ]] || { cat "$err" >&2; exit 1; }
}
start_server "$work/out" "$work/err" "${dbargs[@]}"
pid=$started_pid
port=$started_port
base=http://127.0.0.1:$port/datasnap/rest/TSM

sql_command() {
  curl -sf -X POST -H 'Content-Type: text/plain;charset=UTF-8' --data-binary "{\"COMANDO\":\"$1\"}" \
    "$base/%22Commandos_SQLs%22/" >/dev/null
}
# 50,000 authorizations of one supplier, written by one command.
sql_command "delete from AUTORIZACOES where LOJA = '99'"
if [[ -n $config ]]; then
  fill="insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, \
CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) select 1000000 + i, '99', current_date - i % 90, '10:00', '91', \
'15', '000123', '00000001', i % 3, 1 + i % 3, '1', 7, '41998765432' from generate_series(1, 50000) as g(i)"
else
  fill="insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, CD_PROCEDIMENTO, \
CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) with recursive n(i) as (select 1 union all select i + 1 from n \
where i < 50000) select 1000000 + i, '99', date('now', '-' || (i % 90) || ' days'), '10:00', '91', '15', '000123', \
'00000001', i % 3, 1 + i % 3, '1', 7, '41998765432' from n"
fi
sql_command "$fill"

to_ms() { # wrk latency text (850.00us, 1.23ms, 1.02s) -> milliseconds
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000; printf "%.3f", n }'
}

latency() { # url [seconds]: sets rps and lat (median ms) for `duration` (or the given) seconds on one connection
  local url=$1 conns=1 seconds=${2:-$duration}
  if command -v wrk >/dev/null; then
    # A loaded machine may take seconds per large reply: wait for it rather than count a time-out.
    wrk -t1 -c$conns -d"${seconds}s" --timeout 120s --latency "$url" >"$work/wrk"
    rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk")
    lat=$(to_ms "$(awk '$1 == "50%" { print $2 }' "$work/wrk")")
  else
    local n=0 t0 t1
    t0=$(date +%s%N)
    : >"$work/times"
    while (($(date +%s%N) - t0 < seconds * 1000000000)); do
      curl -s -o /dev/null -w '%{time_total}\n' "$url" >>"$work/times"
      n=$((n + 1))
    done
    t1=$(date +%s%N)
    rps=$(awk -v n=$n -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", n / (ns / 1e9) }')
    lat=$(sort -n "$work/times" | awk '{ a[NR] = $1 } END { printf "%.3f", a[int((NR + 1) / 2)] * 1000 }')
  fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

measure() { # name sql [floor-url]: sets lat and dbms; with the floor's URL, also floor_lat and floor_rps
  local name=$1 sql=$2 floor_url=${3:-} url rows
  url="$base/Pesquisar/$(urlenc "$sql")/"
  curl -sf -H 'Accept: application/JSON' "$url" >"$work/reply" || { echo "$name: request failed" >&2; return 1; }
  read -r _ rows _ dbms < <("$server" "${dbargs[@]}" --time-sql "$sql" --repeat 25)
  if [[ -n $floor_url ]]; then
    local slice=$((duration >= 5 ? duration / 5 : 1)) lats=() rpss=() floor_lats=() floor_rpss=()
    for _ in 1 2 3 4 5; do
      latency "$url" "$slice"
      lats+=("$lat") rpss+=("$rps")
      latency "$floor_url" "$slice"
      floor_lats+=("$lat") floor_rpss+=("$rps")
    done
    lat=$(median "${lats[@]}") rps=$(median "${rpss[@]}")
    floor_lat=$(median "${floor_lats[@]}") floor_rps=$(median "${floor_rpss[@]}")
  else
    latency "$url"
  fi
  printf '%-6s rows=%-6s reply=%-9s req/s=%-9s median_ms=%-9s db_ms=%-9s ratio=%s\n' "$name" "$rows" \
    "$(stat -c %s "$work/reply")B" "$rps" "$lat" "$dbms" "$(ratio "$lat" "$dbms")"
}

label=SQLite
[[ -n $config ]] && label="PostgreSQL ($config)"
start_server "$work/floor-out" "$work/floor-err" --db "$work/floor.sqlite" --http-floor
floor_pid=$started_pid
floor_url="http://127.0.0.1:$started_port/datasnap/rest/TSM/Versao/"

echo "standin-dataserver Pesquisar on $label, ${duration}s per case, one connection ($(command -v wrk >/dev/null && echo wrk || echo curl))"
measure small "select FANTASIA, STATUS from LOJAS where CODIGO = '12'" "$floor_url"
small_ms=$lat small_rps=$rps
measure large "select * from AUTORIZACOES where LOJA = '99'"
large_ms=$lat large_db_ms=$dbms
sql_command "delete from AUTORIZACOES where LOJA = '99'"

printf '%-6s req/s=%-9s median_ms=%s\n' floor "$floor_rps" "$floor_lat"
# One connection waits for each reply before the next request: its mean time is 1 / (req/s).
echo "stand-in 1-row Pesquisar / HTTP floor: $(ratio "$small_ms" "$floor_lat") by the medians, $(ratio "$floor_rps" "$small_rps") by the mean times (goal <= 1.5)"
echo "50k-row Pesquisar / statement alone: $(ratio "$large_ms" "$large_db_ms") (goal <= 1.2)"
