#!/usr/bin/env bash
# Sourced first by every script of scripts/ and tools/: with -h or --help among
# its arguments, a script prints the comment at its head and ends there, having
# done nothing.
for ks_help_argument in "$@"; do
  if [[ "$ks_help_argument" == -h || "$ks_help_argument" == --help ]]; then
    sed -n -e '/^#!/d' -e '/^#/!q' -e 's/^# \{0,1\}//p' "$0"
    exit 0
  fi
done
unset ks_help_argument
