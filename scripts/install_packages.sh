#!/usr/bin/env bash
# Installs the missing Debian packages of the named groups of
# scripts/packages.txt: as root with apt-get; otherwise it names them and
# the command that installs them, and leaves the rest to the build.
#
#   scripts/install_packages.sh GROUP...
set -euo pipefail
list="$(dirname "$0")/packages.txt"
wanted=()
for group in "$@"; do
  line=$(grep -E "^$group( |$)" "$list") || { echo "install_packages: no group '$group' in $list" >&2; exit 2; }
  read -r -a names <<<"${line#"$group"}"
  wanted+=("${names[@]}")
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)
if ! command -v dpkg-query >/dev/null; then
  echo "install_packages: not a Debian system; install the equivalents of: ${wanted[*]}" >&2
  exit 0
fi
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q ' installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "install_packages: missing Debian packages: ${missing[*]}" >&2
  echo "install_packages: install them with: sudo apt-get install ${missing[*]}" >&2
fi
