#!/usr/bin/env bash
# Starts or stops a PgBouncer of one test before a PostgreSQL server of the tests.
#   pgbouncer.sh start ENVFILE PGENVFILE MODE   a pooler in pool mode MODE (session or
#                                               transaction) before the server whose facts
#                                               pg_server.sh wrote to PGENVFILE, on a unix
#                                               socket of its own; writes its facts to ENVFILE
#                                               in the form of PGENVFILE, the same logins
#   pgbouncer.sh stop ENVFILE                   stops it and removes its folder
set -euo pipefail
action=$1
envfile=$2

as_owner() {
  # PgBouncer refuses to run as root.
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port=6432
case "$action" in
start)
  pgenv=$3
  mode=$4
  if [ -f "$envfile" ]; then "$0" stop "$envfile" || true; fi
  fact() { sed -n "s/^$1=//p" "$pgenv"; }
  dir=$(mktemp -d /tmp/quarnel-pgbouncer.XXXXXX)
  chmod 755 "$dir"
  # The plain passwords let the pooler log in to the server with SCRAM on the client's behalf.
  printf '"%s" "%s"\n' "$(fact PGTESTUSER)" "$(fact PGTESTPASSWORD)" > "$dir/users.txt"
  chmod 600 "$dir/users.txt"
  cat > "$dir/pgbouncer.ini" <<INI
[databases]
$(fact PGTESTDB) = host=$(fact PGHOST) port=$(fact PGPORT) dbname=$(fact PGTESTDB)

[pgbouncer]
listen_addr =
listen_port = $port
unix_socket_dir = $dir
auth_type = scram-sha-256
auth_file = $dir/users.txt
pool_mode = $mode
default_pool_size = 4
max_client_conn = 200
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
INI
  [ "$(id -u)" -eq 0 ] && chown -R postgres: "$dir"
  as_owner pgbouncer -q -d "$dir/pgbouncer.ini"
  for _ in $(seq 1 100); do
    [ -S "$dir/.s.PGSQL.$port" ] && break
    sleep 0.05
  done
  [ -S "$dir/.s.PGSQL.$port" ] || { cat "$dir/pgbouncer.log" >&2; exit 1; }
  {
    echo "PGBOUNCERDIR=$dir"
    sed -e "s|^PGHOST=.*|PGHOST=$dir|" -e "s|^PGPORT=.*|PGPORT=$port|" -e '/^PGDIR=/d' "$pgenv"
  } > "$envfile"
  ;;
stop)
  [ -f "$envfile" ] || exit 0
  dir=$(sed -n 's/^PGBOUNCERDIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -f "$dir/pgbouncer.pid" ]; then
    pid=$(cat "$dir/pgbouncer.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  fi
  [ -n "$dir" ] && rm -rf "$dir"
  rm -f "$envfile"
  ;;
*)
  echo "usage: $0 start ENVFILE PGENVFILE session|transaction | stop ENVFILE" >&2
  exit 2
  ;;
esac
