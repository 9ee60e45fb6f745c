#!/usr/bin/env bash
# Runs the operator's guide as an operator would: the code blocks of README.md and
# doc/operations.md that carry `guide=NAME` in their info string, in the order of the two
# documents, each as a root shell script of its own, and compares what they print and the
# files they write with the blocks that show them.
#   guide_test.sh NAME EXE SOURCE_DIR PG_ENV MARIA_ENV
# NAME is pg (the PostgreSQL walkthrough, the job user, cron, the pooler, the removal) or
# maria. EXE is the tool built as the package builds it (statement files in
# /etc/quarnelstrobex); the test puts it where the package puts it.
#
# Markup, in a fenced block's info string:
#   sh guide=NAME                   commands, run as written
#   text guide=NAME output          what the block before prints (standard output and error)
#   text guide=NAME file=PATH       the content of PATH after the block before
#   ... file=PATH crlf              the same, every line of the file ended by CR LF
#   ... file=PATH dated             the same, with any date and time in a line
#   sh guide=NAME cron              commands that write a file in /etc/cron.d: each of its
#                                   job lines is checked and its command run as cron would,
#                                   in the order of the start times
#
# The commands run in a mount, network and process namespace of their own: /etc, /usr and
# /var/log are laid over the machine's (useradd, apt's files, /etc/odbc.ini, the cron file
# change the overlay only), /srv is an empty folder, and whatever the guide starts ends with
# the namespace. The database servers are those that ctest starts; what the guide takes from
# Debian's own servers differs only in how they are reached, and these words alone are
# replaced in the commands before they run:
#   Servername=localhost      ->  Servername=/run/postgresql   (its unix socket there)
#   host=localhost port=5432  ->  host=/run/postgresql port=5432
# /run/postgresql/.s.PGSQL.5432 is the shared PostgreSQL server's socket, /run/mysqld the
# shared MariaDB server's folder, and PGPASSWORD holds the shared server's superuser
# password, which it asks of `runuser -u postgres -- psql` where Debian's would not.
# Not run: apt (the package is put in place as said above), service managers; the guide
# marks those blocks without guide=. Exits 77 (skipped) when it cannot run as root in a
# namespace of its own, and the MariaDB guide where the suite has no MariaDB server.
set -euo pipefail
name=$1
exe=$2
source=$3
pg_env=$4
maria_env=$5

[ "$(id -u)" -eq 0 ] || { echo "runs as root only (users, mounts)"; exit 77; }
unshare --mount --net --pid --fork true 2>/dev/null || { echo "no namespace can be made here"; exit 77; }
fact() { sed -n "s/^$2=//p" "$1"; }
[ -f "$pg_env" ] || { echo "no PostgreSQL server"; exit 1; }
if [ "$name" = maria ] && [ ! -f "$maria_env" ]; then echo "no MariaDB server"; exit 77; fi

scratch=$(mktemp -d /tmp/quarnel-guide.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

# The blocks, numbered in document order: NNN.run, NNN.cron, NNN.output, NNN.file (+ .path,
# .dated, .crlf). A block's indentation is its fence's.
mkdir "$scratch/blocks"
awk -v name="$name" -v dir="$scratch/blocks" '
  function tagged(info,   i, n, words, w) {
    n = split(info, words, " ")
    for (i = 1; i <= n; i++) if (words[i] == "guide=" name) return 1
    return 0
  }
  !inside && /^ *```[a-z]+ / {
    fence = $0; sub(/```.*/, "", fence); info = $0; sub(/^ *```/, "", info)
    if (!tagged(info)) next
    inside = 1; count++; indent = length(fence)
    kind = "run"; path = ""; dated = 0; crlf = 0
    n = split(info, words, " ")
    for (i = 2; i <= n; i++) {
      if (words[i] == "output") kind = "output"
      else if (words[i] == "cron") kind = "cron"
      else if (words[i] == "dated") dated = 1
      else if (words[i] == "crlf") crlf = 1
      else if (words[i] ~ /^file=/) { kind = "file"; path = substr(words[i], 6) }
    }
    out = sprintf("%s/%03d.%s", dir, count, kind)
    printf "" > out
    if (path != "") { print path > (out ".path"); close(out ".path") }
    if (dated) { printf "" > (out ".dated"); close(out ".dated") }
    if (crlf) { printf "" > (out ".crlf"); close(out ".crlf") }
    next
  }
  inside && /^ *```$/ { inside = 0; close(out); next }
  inside { print substr($0, indent + 1) >> out }
' "$source/README.md" "$source/doc/operations.md"
ls "$scratch/blocks"/*.run >/dev/null 2>&1 || { echo "no block for guide=$name"; exit 1; }

pg_socket=$(fact "$pg_env" PGHOST)/.s.PGSQL.$(fact "$pg_env" PGPORT)
super_password=$(fact "$pg_env" PGSUPERPASSWORD)
maria_dir=
[ -f "$maria_env" ] && maria_dir=$(fact "$maria_env" MARIADIR)

# What the package puts in place.
for d in etc usr log; do mkdir -p "$scratch/$d-upper" "$scratch/$d-work"; done
mkdir -p "$scratch/srv" "$scratch/usr-upper/bin" "$scratch/etc-upper/quarnelstrobex" \
         "$scratch/usr-upper/share/doc/quarnelstrobex/examples"
install -m 755 "$exe" "$scratch/usr-upper/bin/QUARNELSTROBEX.EXE"
install -m 644 "$source/examples/QUARNELSTROBEX.EXAMPLE.INI" "$scratch/etc-upper/quarnelstrobex/"
for f in "$source"/examples/*; do
  [ -f "$f" ] && install -m 644 "$f" "$scratch/usr-upper/share/doc/quarnelstrobex/examples/"
done

# The shared servers under Debian's names, and the blocks, inside the namespace.
cat > "$scratch/inside.sh" <<'INSIDE'
set -euo pipefail
scratch=$1 pg_socket=$2 maria_dir=$3
mount --make-rprivate /
for d in etc usr; do
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$scratch/$d-upper,workdir=$scratch/$d-work" "/$d"
done
mount -t overlay overlay -o "lowerdir=/var/log,upperdir=$scratch/log-upper,workdir=$scratch/log-work" /var/log
mount --bind "$scratch/srv" /srv
mkdir -p /run/postgresql /run/mysqld
mount -t tmpfs -o mode=2775 tmpfs /run/postgresql
chown postgres:postgres /run/postgresql
ln -s "$pg_socket" /run/postgresql/.s.PGSQL.5432
[ -n "$maria_dir" ] && mount --bind "$maria_dir" /run/mysqld
ip link set lo up

status=0
run_block() {  # the commands of $1 as a root shell script; its output to $2
  sed -e 's|Servername=localhost|Servername=/run/postgresql|g' \
      -e 's|host=localhost port=5432|host=/run/postgresql port=5432|g' "$1" > "$1.sh"
  (cd /root 2>/dev/null || cd /; env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
     HOME=/root USER=root LOGNAME=root SHELL=/bin/bash PGPASSWORD="$PGPASSWORD" \
     bash -e "$1.sh") > "$2" 2>&1
}
# A job line's command as cron runs it: through SHELL as the line's user, with cron's PATH,
# the user's HOME and the file's assignments, with no terminal and nothing on its input.
run_cron_file() {
  local file=$1 line shell=/bin/sh assignments=() jobs=()
  # cron skips a file whose name has other characters, or that is not root's or others
  # may write.
  [[ $(basename "$file") =~ ^[A-Za-z0-9_-]+$ ]] || { echo "$file: cron skips this name"; return 1; }
  [ "$(stat -c %u "$file")" = 0 ] && [ $((0$(stat -c %a "$file") & 022)) = 0 ] ||
    { echo "$file: cron skips a file that is not root's alone to write"; return 1; }
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    if [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]]; then
      assignments+=("$line")
      [ "${BASH_REMATCH[1]}" = SHELL ] && shell=${BASH_REMATCH[2]}
      continue
    fi
    local field='([0-9]+(-[0-9]+)?(/[0-9]+)?|\*(/[0-9]+)?)(,([0-9]+(-[0-9]+)?(/[0-9]+)?))*'
    if ! [[ $line =~ ^($field)[[:space:]]+($field)[[:space:]]+($field)[[:space:]]+($field)[[:space:]]+($field)[[:space:]]+([a-z_][a-z0-9_-]*)[[:space:]]+(.+)$ ]]; then
      echo "$file: not a job line of /etc/cron.d: $line"; return 1
    fi
    local n=${#BASH_REMATCH[@]}
    local minute=${BASH_REMATCH[1]} hour=${BASH_REMATCH[10]}
    local user=${BASH_REMATCH[n-2]} command=${BASH_REMATCH[n-1]}
    id "$user" >/dev/null 2>&1 || { echo "$file: no user $user"; return 1; }
    # cron turns an unescaped % into a line end; the guide's lines have none.
    [[ $command =~ (^|[^\\])% ]] && { echo "$file: unescaped % in: $command"; return 1; }
    [[ $minute =~ ^[0-9]+$ && $hour =~ ^[0-9]+$ ]] ||
      { echo "$file: the guide's lines start at a fixed time: $line"; return 1; }
    jobs+=("$(printf '%02d%02d' "$hour" "$minute")|$user|$command")
  done < "$file"
  [ ${#jobs[@]} -gt 0 ] || { echo "$file: no job line"; return 1; }
  local job user command home
  while IFS= read -r job; do
    user=${job#*|}; user=${user%%|*}; command=${job#*|*|}
    home=$(getent passwd "$user" | cut -d: -f6)
    echo "cron: ${job%%|*} $user: $command"
    (cd "$home" 2>/dev/null || cd /
     env -i PATH=/usr/bin:/bin SHELL="$shell" HOME="$home" LOGNAME="$user" "${assignments[@]}" \
       /usr/sbin/runuser -u "$user" -- "$shell" -c "$command" </dev/null) || return 1
  done < <(printf '%s\n' "${jobs[@]}" | sort -s -t'|' -k1,1)
}
dated() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/YYYY-MM-DD hh:mm:ss/g'; }

last=
for block in "$scratch"/blocks/*; do
  case $block in
  *.run|*.cron)
    echo "== $(basename "$block")"; cat "$block"
    last=$block.out
    if ! run_block "$block" "$last"; then
      echo "-- failed:"; cat "$last"; exit 1
    fi
    if [[ $block == *.cron ]]; then
      cron_files=$(find "$scratch/etc-upper/cron.d" -type f 2>/dev/null | sed "s|^$scratch/etc-upper|/etc|")
      [ -n "$cron_files" ] || { echo "-- no file in /etc/cron.d"; exit 1; }
      for f in $cron_files; do run_cron_file "$f" || exit 1; done
    fi
    ;;
  *.output)
    if ! diff -u "$block" <(tr -d '\r' < "$last"); then
      echo "-- the output of the block before differs from the guide's $(basename "$block")"
      status=1
    fi
    ;;
  *.file)
    path=$(cat "$block.path")
    [ -f "$path" ] || { echo "-- $path missing"; status=1; continue; }
    expected=$block
    actual=$scratch/actual
    if [ -f "$block.dated" ]; then
      dated < "$block" > "$scratch/expected"; expected=$scratch/expected
      dated < "$path" > "$actual"
    else
      cp "$path" "$actual"
    fi
    if [ -f "$block.crlf" ]; then
      if [ "$(grep -c $'\r$' "$actual" || true)" != "$(wc -l < "$actual")" ] ||
         [ -n "$(tail -c 1 "$actual")" ]; then
        echo "-- not every line of $path ends with CR LF"; status=1
      fi
      sed 's/\r$//' "$actual" > "$actual.lf"; mv "$actual.lf" "$actual"
    fi
    if ! diff -u "$expected" "$actual"; then
      echo "-- $path differs from the guide's $(basename "$block")"
      status=1
    fi
    ;;
  esac
done
exit $status
INSIDE

export PGPASSWORD=$super_password
# The guide's own names on its shared server are dropped before and after, so that a run
# again on the same server starts afresh; the other guide's server is not touched.
cleanup_servers() {
  case $name in
  pg)
    psql -q "host=$(fact "$pg_env" PGHOST) port=$(fact "$pg_env" PGPORT) user=postgres dbname=postgres" \
      -c 'DROP DATABASE IF EXISTS lager' -c 'DROP ROLE IF EXISTS leser' >/dev/null 2>&1 || true ;;
  maria)
    mariadb --no-defaults -S "$maria_dir/mysqld.sock" -u root \
      -e "DROP DATABASE IF EXISTS lager; DROP USER IF EXISTS 'leser'@'localhost'" >/dev/null 2>&1 || true ;;
  esac
}
cleanup_servers
trap 'cleanup_servers; rm -rf "$scratch"' EXIT
unshare --mount --net --pid --fork --mount-proc bash "$scratch/inside.sh" "$scratch" "$pg_socket" "$maria_dir"
