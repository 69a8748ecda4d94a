#!/usr/bin/env bash
# Runs the data server tests again on PostgreSQL: a throw-away cluster on a free loopback port, an owner role
# that creates the schema and a client role that only reads and writes rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${RZ_BUILD_DIR:-$root/build}

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z $pgbin ]]; then
  echo "20-postgres: PostgreSQL server binaries not found (run scripts/setup)" >&2
  exit 1
fi
if [[ ! -x $build/bin/tst_dataserver ]]; then
  cmake --build "$build" --target tst_dataserver standin-dataserver
fi

work=$(mktemp -d /tmp/rz-pg.XXXXXX)
as_pg() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[[ $(id -u) -eq 0 ]] && chown postgres: "$work"

secret() { head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
admin_pw=$(secret) owner_pw=$(secret) client_pw=$(secret)
umask 077
printf '%s\n' "$admin_pw" >"$work/pw"
[[ $(id -u) -eq 0 ]] && chown postgres: "$work/pw"

port=0
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 30000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port=$candidate
    break
  fi
done
[[ $port -ne 0 ]] || { echo "20-postgres: no free port" >&2; exit 1; }

cleanup() {
  as_pg "$pgbin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

as_pg "$pgbin/initdb" -D "$work/data" -U rz_admin --pwfile="$work/pw" -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
as_pg "$pgbin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-p $port -k $work -c listen_addresses=127.0.0.1" start >/dev/null

export PGPASSWORD=$admin_pw
psql -q -h 127.0.0.1 -p "$port" -U rz_admin -d postgres -v ON_ERROR_STOP=1 \
  -v owner_pw="$owner_pw" -v client_pw="$client_pw" <<'SQL'
CREATE ROLE rz_dono LOGIN PASSWORD :'owner_pw';
CREATE ROLE rz_cliente LOGIN PASSWORD :'client_pw';
CREATE DATABASE rodarezuror OWNER rz_dono;
SQL
unset PGPASSWORD

RZ_PG=1 RZ_PG_HOST=127.0.0.1 RZ_PG_PORT=$port RZ_PG_DB=rodarezuror \
  RZ_PG_OWNER=rz_dono RZ_PG_OWNER_PASSWORD=$owner_pw RZ_PG_CLIENT=rz_cliente RZ_PG_CLIENT_PASSWORD=$client_pw \
  ctest --test-dir "$build" -R '^tst_dataserver$' --output-on-failure
