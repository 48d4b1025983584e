#!/usr/bin/env bash
# Every script of scripts/ and tools/ (shell and Python), run as the README
# runs it (executed, by its own first line), asked for --help (or -h) prints
# what it does and ends with 0, starting nothing and writing
# nothing: the programs a script builds, installs or runs with are replaced by
# ones that note their call and fail, and neither the folder it runs in nor
# the source tree may change.
# Usage: tests/ScriptsHelpTest.sh <source folder>
set -uo pipefail
root=$(cd "${1:?the source folder}" && pwd)
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
calls="$stubs/calls"
: > "$calls"
for program in cmake ninja ctest apt-get dpkg-query sudo locale fc-list fc-cache locale-gen \
  xvfb-run clang clang++ make npm; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 1\n' "$program" "$calls" > "$stubs/$program"
  chmod +x "$stubs/$program"
done
# What the source tree holds, where it is a git checkout.
tree_state() { git -C "$root" status --porcelain 2>/dev/null; }
failed=0
for script in "$root"/scripts/*.sh "$root"/tools/*.sh "$root"/scripts/*.py "$root"/tools/*.py; do
  [[ -e "$script" ]] || continue
  for asked in --help -h; do
    before=$(ls -A "$stubs"; tree_state)
    text=$(cd "$stubs" && PATH="$stubs:/usr/bin:/bin" "$script" "$asked" 2>&1)
    code=$?
    after=$(ls -A "$stubs"; tree_state)
    name="${script#"$root"/} $asked"
    if [[ $code -ne 0 || -z "$text" || -s "$calls" || "$before" != "$after" ]]; then
      echo "FAILED: $name: exit $code, calls: $(tr '\n' ';' < "$calls" | head -c 300)"
      diff <(echo "$before") <(echo "$after") | head -5
      echo "$text" | head -5
      failed=1
    fi
    : > "$calls"
  done
done
exit $failed
