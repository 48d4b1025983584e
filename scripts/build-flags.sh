#!/usr/bin/env bash
# CMake settings of the sanitizer trees, shared by the test scripts (sourced,
# not run): -O1 and line tables only, which is what the sanitizers' reports
# need, at a third to a half of -O2 -g's compile time.
ks_sanitizer_build=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
# Run rather than sourced, it only answers --help.
[[ "${BASH_SOURCE[0]}" != "$0" ]] || source "$(dirname "$0")/help.sh"
