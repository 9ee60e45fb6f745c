#!/usr/bin/env bash
# Starts or stops the private PostgreSQL server of the end-to-end tests.
#   pg_server.sh start ENVFILE   initdb in a temporary folder, a unix socket only,
#                                scram-sha-256 logins; writes the connection facts to ENVFILE
#   pg_server.sh restart ENVFILE starts the server of ENVFILE again after it was shut down
#   pg_server.sh stop ENVFILE    stops the server and removes its folder
set -euo pipefail
action=$1
envfile=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port=54329
# Starts the server of folder $1; its unix socket lies in that folder.
launch() {
  as_owner "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories=$1 -p $port -c fsync=off" start >/dev/null
}

case "$action" in
start)
  if [ -f "$envfile" ]; then "$0" stop "$envfile" || true; fi
  dir=$(mktemp -d /tmp/quarnel-pg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  superpw=super-$RANDOM$RANDOM
  printf '%s\n' "$superpw" > "$dir/pw"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pw"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pw" \
    --auth=scram-sha-256 -E UTF8 --locale=C >"$dir/initdb.log" 2>&1
  rm -f "$dir/pw"
  launch "$dir"
  export PGHOST=$dir PGPORT=$port PGUSER=postgres PGPASSWORD=$superpw PGDATABASE=postgres
  psql -q -v ON_ERROR_STOP=1 <<SQL
CREATE ROLE quarnel LOGIN PASSWORD 'quarnel-Secret-4711';
CREATE DATABASE quarnel OWNER quarnel;
SQL
  cat > "$envfile" <<ENV
PGDIR=$dir
PGHOST=$dir
PGPORT=$port
PGSUPERUSER=postgres
PGSUPERPASSWORD=$superpw
PGTESTUSER=quarnel
PGTESTPASSWORD=quarnel-Secret-4711
PGTESTDB=quarnel
ENV
  ;;
restart)
  launch "$(sed -n 's/^PGDIR=//p' "$envfile")"
  ;;
stop)
  [ -f "$envfile" ] || exit 0
  dir=$(sed -n 's/^PGDIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -n "$dir" ] && rm -rf "$dir"
  rm -f "$envfile"
  ;;
*)
  echo "usage: $0 start|restart|stop ENVFILE" >&2
  exit 2
  ;;
esac
