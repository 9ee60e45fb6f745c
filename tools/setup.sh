#!/usr/bin/env bash
# Installs what building, running and testing the tool needs on a Debian 12 machine.
# Safe to run again: it installs only what is missing and generates only missing locales.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  unixodbc unixodbc-dev libicu-dev
  libgtest-dev googletest
  libsqliteodbc sqlite3 odbc-postgresql postgresql mariadb-server odbc-mariadb pgbouncer
  locales time groff-base man-db dpkg-dev lintian
  clang libclang-rt-dev
  strace valgrind iproute2
  bindfs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The sort and the value text forms are tested under a German locale in UTF-8 and in ISO-8859-1,
# the short dates of the British, Dutch and Thai locales as well, and the years of the
# Persian ones, which have digits of their own.
need_locales=()
for l in "de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1" "en_GB.UTF-8 UTF-8" "nl_NL.UTF-8 UTF-8" \
    "th_TH.UTF-8 UTF-8" "fa_IR UTF-8" "az_IR UTF-8"; do
  name=${l%% *}
  # locale -a spells the character set as "utf8"; de_DE itself stands for ISO-8859-1.
  locale -a 2>/dev/null | grep -qix "${name/.UTF-8/.utf8}" || need_locales+=("$l")
done
if [ "${#need_locales[@]}" -gt 0 ]; then
  for l in "${need_locales[@]}"; do
    grep -qxF "$l" /etc/locale.gen 2>/dev/null || echo "$l" >> /etc/locale.gen
  done
  # Adds the missing ones to the archive, which stays in use meanwhile.
  locale-gen --keep-existing >/dev/null
fi
