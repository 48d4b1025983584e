#!/usr/bin/env bash
# Every script of scripts/ and tools/ asked for --help (or -h) prints the
# comment at its head and ends with 0, starting nothing: the programs a script
# builds, installs or runs with are replaced by ones that note their call and
# fail.
# Usage: tests/ScriptsHelpTest.sh <source folder>
set -uo pipefail
root=${1:?the source folder}
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
calls="$stubs/calls"
: > "$calls"
for program in cmake ninja ctest apt-get dpkg-query sudo locale fc-list fc-cache locale-gen \
  xvfb-run clang clang++ make; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 1\n' "$program" "$calls" > "$stubs/$program"
  chmod +x "$stubs/$program"
done
failed=0
for script in "$root"/scripts/*.sh "$root"/tools/*.sh; do
  for asked in --help -h; do
    text=$(cd "$stubs" && PATH="$stubs:/usr/bin:/bin" bash "$script" "$asked" 2>&1)
    code=$?
    name="${script#"$root"/} $asked"
    if [[ $code -ne 0 || -z "$text" || -s "$calls" ]]; then
      echo "FAILED: $name: exit $code, calls: $(tr '\n' ';' < "$calls" | head -c 300)"
      echo "$text" | head -5
      failed=1
    fi
    : > "$calls"
  done
done
exit $failed
