#!/usr/bin/env bash
# Installs every Debian package of scripts/packages.txt that is not installed
# yet, and the locale with a decimal comma that the number-text tests use.
# Installing needs root: the script runs apt-get directly as root, else
# through sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help.sh"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$here/packages.txt"

# The window tests measure text: a font cache that lists no font (left by a
# program that scanned the fonts while short of memory) is made again.
need_fonts=false
if command -v fc-list >/dev/null 2>&1 && [[ -z "$(fc-list 2>/dev/null | head -n 1)" ]]; then
  need_fonts=true
fi

need_locale=false
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || need_locale=true

if [[ ${#missing[@]} -eq 0 && $need_locale == false && $need_fonts == false ]]; then
  exit 0
fi

# sudo drops the environment, so variables travel through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: cannot install ${missing[*]:-the de_DE.UTF-8 locale}:" \
      "this needs root, and sudo is not available." >&2
    echo "Run scripts/setup.sh as root, or install those packages first." >&2
    exit 1
  fi
  as_root=(sudo "${as_root[@]}")
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ $need_locale == true ]]; then
  "${as_root[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  "${as_root[@]}" locale-gen >/dev/null
fi

if [[ $need_fonts == true ]]; then
  "${as_root[@]}" fc-cache -f >/dev/null
fi
