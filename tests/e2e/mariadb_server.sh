#!/usr/bin/env bash
# Starts or stops the private MariaDB server of the end-to-end tests.
#   mariadb_server.sh start ENVFILE   a data directory in a temporary folder, a unix socket,
#                                     no network; writes the connection facts to ENVFILE
#   mariadb_server.sh stop ENVFILE    stops the server and removes its folder
# Without the server's packages it writes no ENVFILE, and the tests that need it skip.
set -euo pipefail
action=$1
envfile=$2

case "$action" in
start)
  if [ -f "$envfile" ]; then "$0" stop "$envfile" || true; fi
  if ! command -v mariadbd >/dev/null && [ ! -x /usr/sbin/mariadbd ]; then
    echo "mariadbd not installed; MariaDB tests are skipped"
    exit 0
  fi
  dir=$(mktemp -d /tmp/quarnel-maria.XXXXXX)
  chmod 755 "$dir"
  user=$(id -un)
  [ "$(id -u)" -eq 0 ] && user=mysql && chown mysql: "$dir"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1
  /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --pid-file="$dir/mysqld.pid" --skip-networking --user="$user" \
    --log-error="$dir/server.log" >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    [ -S "$dir/mysqld.sock" ] && mariadb --no-defaults -S "$dir/mysqld.sock" -u root \
      -e 'SELECT 1' >/dev/null 2>&1 && break
    sleep 0.2
  done
  # Besides its own database the test user may create one per test: quarnel_<something>.
  mariadb --no-defaults -S "$dir/mysqld.sock" -u root <<'SQL'
CREATE DATABASE quarnel;
CREATE USER 'quarnel'@'localhost' IDENTIFIED BY 'quarnel-Secret-0815';
GRANT ALL ON quarnel.* TO 'quarnel'@'localhost';
GRANT ALL ON `quarnel\_%`.* TO 'quarnel'@'localhost';
SQL
  cat > "$envfile" <<ENV
MARIADIR=$dir
MARIASOCKET=$dir/mysqld.sock
MARIAUSER=quarnel
MARIAPASSWORD=quarnel-Secret-0815
MARIADB=quarnel
ENV
  ;;
stop)
  [ -f "$envfile" ] || exit 0
  dir=$(sed -n 's/^MARIADIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -f "$dir/mysqld.pid" ]; then
    pid=$(cat "$dir/mysqld.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$dir" ] && rm -rf "$dir"
  rm -f "$envfile"
  ;;
*)
  echo "usage: $0 start|stop ENVFILE" >&2
  exit 2
  ;;
esac
