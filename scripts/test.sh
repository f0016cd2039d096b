#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#
#   scripts/test.sh              the normal build (build/)
#   scripts/test.sh --sanitize   the same suite in the clang build with
#                                AddressSanitizer and UBSan (build-asan/, made
#                                by scripts/fuzz.sh --build-only)
#
# Both runs replay every fuzz target over its seed corpus and regression
# inputs (tests/fuzz/) as part of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "")
    scripts/deps.sh
    scripts/build.sh
    cd build
    ctest --output-on-failure -j2 --timeout 900
    ;;
  --sanitize)
    scripts/deps.sh --sanitize
    scripts/fuzz.sh --build-only
    cd "${TEMPESTA_ASAN_BUILD_DIR:-build-asan}"
    # Any report ends the process with a failure, in the test programs and in
    # the tool, the simulated unit and the CLI the tests start.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ctest --output-on-failure -j2 --timeout 1800
    ;;
  -h|--help)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    ;;
  *)
    echo "usage: scripts/test.sh [--sanitize]" >&2
    exit 2
    ;;
esac
