#!/usr/bin/env bash
# Database and disk faults from outside, on SQLite and on PostgreSQL, with clients authorizing throughout:
# disk full (the database on a small tmpfs), PostgreSQL restarted, the database stopped for 20 s, the
# database frozen past the client's 60 s time-out, the data server killed mid-burst. After each fault the
# calls are checked against the rows: every "00;N;AUTORIZADO" is one row, every row has its reply or was
# reported as unknown, numbers unique; at the end the database's integrity check. Prints one table.
# SQLite has no server to restart or freeze: there "stopped" and "frozen" are another process holding the
# write lock (for 20 s, and stopped with SIGSTOP for 70 s).
#   tests/fault/faults.sh [build-dir]      (root: it mounts tmpfs and runs PostgreSQL as postgres)
set -euo pipefail
[[ -n ${RZ_FAULT_TRACE:-} ]] && set -x
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${RZ_BUILD_DIR:-$root/build}}
bin=$build/bin
[[ $(id -u) -eq 0 ]] || { echo "faults: run as root (tmpfs mounts, PostgreSQL as postgres)" >&2; exit 1; }
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -n $pgbin ]] && command -v sqlite3 >/dev/null || { echo "faults: PostgreSQL or sqlite3 missing (run scripts/setup)" >&2; exit 1; }
cmake --build "$build" --target standin-dataserver fault_load

# How long the frozen database stays stopped: past the client's reply time-out.
freeze_s=${RZ_FAULT_FREEZE:-70}
clients=6

work=$(mktemp -d /tmp/rz-faults.XXXXXX)
chmod 755 "$work"
# Processes this script started (servers, clients, lock holders) and those it froze, one id a line: the two
# databases run in background jobs, which do not run this trap.
touch "$work/pids" "$work/frozen"
cleanup() {
  set +e
  xargs -r kill -CONT <"$work/frozen" 2>/dev/null
  xargs -r kill <"$work/pids" 2>/dev/null
  sleep 0.5
  [[ -f $work/pg/data/postmaster.pid ]] &&
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate -w stop >/dev/null 2>&1
  mountpoint -q "$work/pg" && umount "$work/pg"
  mountpoint -q "$work/sqlite" && umount "$work/sqlite"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local p
  for _ in $(seq 1 100); do
    p=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

# start_server NAME PORT ARGS...: a data server on PORT, its log in NAME.log; its pid in $NAME_pid.
start_server() {
  local name=$1 port=$2
  shift 2
  "$bin/standin-dataserver" --port "$port" "$@" >"$work/$name.out" 2>>"$work/$name.log" &
  local pid=$!
  echo "$pid" >>"$work/pids"
  printf -v "${name}_pid" '%s' "$pid"
  for _ in $(seq 1 150); do
    grep -q '^listening on ' "$work/$name.out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "faults: data server $name did not start" >&2
  cat "$work/$name.log" >&2
  return 1
}

# A fault between a few seconds of clients authorizing before and after it.
clients_start() { # TAG PORT
  rm -f "$work/stop-$1"
  "$bin/fault_load" run "$2" "$clients" "$1" "$work/stop-$1" >"$work/calls-$1.tsv" &
  load_pid=$!
  echo "$load_pid" >>"$work/pids"
}
clients_stop() { # TAG
  touch "$work/stop-$1"
  wait "$load_pid"
}

check() { # TAG FAULT DATABASE ROWS-COMMAND...
  local tag=$1 fault=$2 database=$3
  shift 3
  "$@" >"$work/rows-$tag.tsv"
  if ! "$bin/fault_load" check "$work/calls-$tag.tsv" "$work/rows-$tag.tsv" "$fault" "$database" \
    >>"$work/table" 2>>"$work/problems"; then
    echo "$fault / $database" >>"$work/failed"
  fi
}

# ---- SQLite: the database file on a 16 MiB tmpfs.
sqlite_faults() {
  local dir=$work/sqlite db=$work/sqlite/data.sqlite port
  mkdir -p "$dir"
  mount -t tmpfs -o size=16m tmpfs "$dir"
  port=$(free_port)
  start_server sqlite "$port" --db "$db"
  rows() { sqlite3 -separator $'\t' "$db" "select AUTORIZACAO, CELULAR from AUTORIZACOES where CELULAR like '9$1%'"; }

  clients_start 11 "$port"
  sleep 2
  dd if=/dev/zero of="$dir/enche" bs=64k 2>/dev/null || true
  sleep 6
  rm -f "$dir/enche"
  sleep 3
  clients_stop 11
  check 11 "disk full" SQLite rows 11

  # Another process takes the write lock and keeps it 20 s: writes wait, within the deadline.
  clients_start 13 "$port"
  sleep 2
  { echo ".timeout 5000"; echo "BEGIN IMMEDIATE;"; sleep 20; echo "ROLLBACK;"; } | sqlite3 "$db"
  sleep 3
  clients_stop 13
  check 13 "stopped 20 s" SQLite rows 13

  # The lock holder is stopped (SIGSTOP) past the client's time-out: writes give up at the deadline.
  clients_start 14 "$port"
  sleep 2
  (echo ".timeout 5000"; echo "BEGIN IMMEDIATE;"; echo "$BASHPID" >"$work/writer"; exec sleep 600) |
    sqlite3 "$db" 2>"$work/holder.err" &
  local holder=$!
  echo "$holder" >>"$work/pids"
  sleep 1
  cat "$work/writer" >>"$work/pids"
  if ! kill -0 "$holder" 2>/dev/null; then
    echo "faults: the sqlite3 that was to hold the write lock ended: $(cat "$work/holder.err")" >&2
    exit 1
  fi
  echo "$holder" >>"$work/frozen"
  kill -STOP "$holder"
  sleep "$freeze_s"
  kill -CONT "$holder"
  kill "$holder" "$(cat "$work/writer")"
  wait "$holder" 2>/dev/null || true
  sleep 3
  clients_stop 14
  check 14 "frozen ${freeze_s} s" SQLite rows 14

  clients_start 15 "$port"
  sleep 2
  kill -KILL "$sqlite_pid"
  wait "$sqlite_pid" 2>/dev/null || true
  start_server sqlite "$port" --db "$db"
  sleep 3
  clients_stop 15
  check 15 "data server killed" SQLite rows 15

  local integrity
  integrity=$("$bin/standin-dataserver" --db "$db" --check 2>&1 || true)
  echo "SQLite integrity_check: $integrity" >>"$work/integrity"
  [[ $integrity == ok ]] || echo "integrity / SQLite" >>"$work/failed"
}

# ---- PostgreSQL: a throw-away cluster whose data directory is a 128 MiB tmpfs.
pg_faults() {
  local dir=$work/pg data=$work/pg/data port pg_port
  mkdir -p "$dir"
  mount -t tmpfs -o size=128m,mode=700,uid="$(id -u postgres)",gid="$(id -g postgres)" tmpfs "$dir"
  pg_port=$(free_port)
  local secret admin_pw owner_pw client_pw
  secret() { head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
  admin_pw=$(secret) owner_pw=$(secret) client_pw=$(secret)
  (umask 077; printf '%s\n' "$admin_pw" >"$work/pg.pw")
  chown postgres: "$work/pg.pw"
  runuser -u postgres -- "$pgbin/initdb" -D "$data" -U rz_admin --pwfile="$work/pg.pw" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --wal-segsize=1 >/dev/null
  rm -f "$work/pg.pw"
  touch "$work/postgresql.log" && chown postgres: "$work/postgresql.log"
  pg_ctl() { runuser -u postgres -- "$pgbin/pg_ctl" -D "$data" -l "$work/postgresql.log" "$@" >/dev/null; }
  pg_ctl -w -o "-p $pg_port -k $dir -c listen_addresses=127.0.0.1" start
  psql_admin() { PGPASSWORD=$admin_pw psql -q -h 127.0.0.1 -p "$pg_port" -U rz_admin "$@"; }
  psql_admin -d postgres -v ON_ERROR_STOP=1 -v owner_pw="$owner_pw" -v client_pw="$client_pw" <<'SQL'
CREATE ROLE rz_dono LOGIN PASSWORD :'owner_pw';
CREATE ROLE rz_cliente LOGIN PASSWORD :'client_pw';
CREATE DATABASE rodarezuror OWNER rz_dono;
SQL
  (umask 077; cat >"$work/pg.ini" <<EOF
[Banco]
Tipo=PostgreSQL
Host=127.0.0.1
Porta=$pg_port
Nome=rodarezuror
DonoUsuario=rz_dono
DonoSenha=$owner_pw
ClienteUsuario=rz_cliente
ClienteSenha=$client_pw
EOF
  )
  port=$(free_port)
  start_server pg "$port" --config "$work/pg.ini"
  rows() {
    psql_admin -d rodarezuror -At -F $'\t' -c \
      "select AUTORIZACAO, CELULAR from AUTORIZACOES where CELULAR like '9$1%'"
  }
  # An operator's first step after a fault: PostgreSQL is started again if it went down.
  pg_up() { pg_ctl status >/dev/null 2>&1 || { echo "PostgreSQL started again after the disk-full fault" \
    >>"$work/integrity"; pg_ctl -w -o "-p $pg_port -k $dir -c listen_addresses=127.0.0.1" start; }; }

  clients_start 21 "$port"
  sleep 2
  dd if=/dev/zero of="$dir/enche" bs=64k 2>/dev/null || true
  sleep 8
  rm -f "$dir/enche"
  pg_up
  sleep 4
  clients_stop 21
  check 21 "disk full" PostgreSQL rows 21

  clients_start 22 "$port"
  sleep 2
  pg_ctl -w -m fast restart
  sleep 4
  clients_stop 22
  check 22 "restart" PostgreSQL rows 22

  clients_start 23 "$port"
  sleep 2
  pg_ctl -w -m fast stop
  sleep 20
  pg_ctl -w -o "-p $pg_port -k $dir -c listen_addresses=127.0.0.1" start
  sleep 4
  clients_stop 23
  check 23 "stopped 20 s" PostgreSQL rows 23

  # Every process of the cluster stopped (SIGSTOP): connections open, nothing answers.
  clients_start 24 "$port"
  sleep 2
  local master
  master=$(head -1 "$data/postmaster.pid")
  local frozen
  mapfile -t frozen < <(echo "$master"; pgrep -P "$master")
  printf '%s\n' "${frozen[@]}" >>"$work/frozen"
  kill -STOP "${frozen[@]}"
  sleep "$freeze_s"
  kill -CONT "${frozen[@]}"
  sleep 4
  clients_stop 24
  check 24 "frozen ${freeze_s} s" PostgreSQL rows 24

  clients_start 25 "$port"
  sleep 2
  kill -KILL "$pg_pid"
  wait "$pg_pid" 2>/dev/null || true
  start_server pg "$port" --config "$work/pg.ini"
  sleep 4
  clients_stop 25
  check 25 "data server killed" PostgreSQL rows 25

  if psql_admin -d rodarezuror -c "CREATE EXTENSION IF NOT EXISTS amcheck" &&
    PGPASSWORD=$admin_pw "$pgbin/pg_amcheck" -h 127.0.0.1 -p "$pg_port" -U rz_admin -d rodarezuror \
      --heapallindexed >>"$work/integrity" 2>&1; then
    echo "PostgreSQL pg_amcheck --heapallindexed: clean" >>"$work/integrity"
  else
    echo "integrity / PostgreSQL" >>"$work/failed"
  fi
}

# Both databases at once, each in a job of its own (RZ_FAULT_DATABASES="sqlite" runs one).
started=$(date +%s)
status=0
jobs_run=()
for d in ${RZ_FAULT_DATABASES:-sqlite pg}; do
  "${d}_faults" >"$work/$d.out" 2>&1 &
  jobs_run+=("$d:$!")
done
for j in "${jobs_run[@]}"; do
  wait "${j#*:}" || { echo "faults: the ${j%%:*} run stopped:" >&2; cat "$work/${j%%:*}.out" >&2; status=1; }
done

echo "| fault                  | database   | replies |   rows | lost | duplicated | unknown | refused | phantom | longest wait |"
echo "|------------------------|------------|---------|--------|------|------------|---------|---------|---------|--------------|"
sort -t'|' -k3,3 -s "$work/table" 2>/dev/null || true
cat "$work/integrity" 2>/dev/null || true
echo "faults: $(($(date +%s) - started)) s"
if [[ -s $work/problems ]]; then echo "problems:"; cat "$work/problems"; fi
for f in sqlite pg; do
  if grep -q 'referência' "$work/$f.log" 2>/dev/null; then
    echo "$f server log, first database failures:"
    grep -m3 'referência' "$work/$f.log"
  fi
done
if [[ -s $work/failed ]]; then
  echo "faults: FAILED: $(tr '\n' ';' <"$work/failed")" >&2
  exit 1
fi
exit "$status"
