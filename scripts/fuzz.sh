#!/usr/bin/env bash
# The sanitized build (clang, AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer) in build-asan/, and fuzzing with it.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]  build the fuzz targets, then run each
#                                          (default: all) for SECONDS (default 60)
#   scripts/fuzz.sh --build-only           build everything sanitized: tool, simulated
#                                          unit, test suite and fuzz targets
#
# Targets run one after another on one core, each from a scratch copy of its
# seed corpus and regression inputs, so the corpus in the tree never grows.
# Exit status 1 when a target finds a crash, a leak, undefined behaviour, an
# escaping exception, a broken invariant or a timeout; the input that did it
# is left in the scratch folder and its path printed. TEMPESTA_ASAN_BUILD_DIR
# chooses another build folder; TEMPESTA_FUZZ_WORK names a scratch folder to
# use and keep (grown corpora, logs). This is the build CI runs, so compiler
# warnings are errors in it; TEMPESTA_WERROR=OFF lets a newer clang's new
# warnings through while they are being fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${TEMPESTA_ASAN_BUILD_DIR:-build-asan}

configure() {
  local args=(-S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
              -DCMAKE_CXX_COMPILER=clang++ -DTEMPESTA_FUZZ=ON -DTEMPESTA_SANITIZE=ON
              -DTEMPESTA_WERROR="${TEMPESTA_WERROR:-ON}")
  if command -v ccache >/dev/null; then
    args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  fi
  cmake "${args[@]}" >/dev/null
}

all_targets() {
  for f in tests/fuzz/fuzz_*.cpp; do
    f=${f##*/fuzz_}
    echo "${f%.cpp}"
  done
}

if [ "${1:-}" = "--build-only" ]; then
  configure
  cmake --build "$build" -j"$(nproc)"
  exit 0
fi
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(all_targets)
fi
for t in "${targets[@]}"; do
  if [ ! -f "tests/fuzz/fuzz_$t.cpp" ]; then
    echo "no fuzz target '$t' (have: $(all_targets | tr '\n' ' '))" >&2
    exit 2
  fi
done

configure
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

if [ -n "${TEMPESTA_FUZZ_WORK:-}" ]; then
  work=$TEMPESTA_FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/tempesta-fuzz.XXXXXX")
fi
failed=()
for t in "${targets[@]}"; do
  dir="$work/$t"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp tests/fuzz/corpus/"$t"/* "$dir/corpus/"
  if [ -d "tests/fuzz/regressions/$t" ]; then
    cp tests/fuzz/regressions/"$t"/* "$dir/corpus/" 2>/dev/null || true
  fi
  echo "== fuzz_$t: ${seconds}s"
  # Without a limit libFuzzer stops at the largest seed; replies and pages
  # run to 8 KB of payload. Configuration files keep that default (the
  # whole-file seed).
  options=()
  [ "$t" != config_file ] && options+=(-max_len=16384)
  # The rss limit leaves room for ASan's quarantine (about 1 GB on long runs);
  # a single input taking 25 s counts as a hang.
  status=0
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=25 "${options[@]}" \
    -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$dir/log" || true
  echo "corpus: $(find "$dir/corpus" -type f | wc -l) inputs"
  findings=$(find "$dir/findings" -type f)
  if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
    failed+=("$t")
    echo "FAILED: fuzz_$t (exit status $status); log: $dir/log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*invariant broken|.*terminate called|.*what\(\))' "$dir/log" | head -5 || true
    for f in $findings; do
      echo "reproducer: $f"
      echo "  replay: $build/tests/fuzz/fuzz_$t $f"
    done
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]} (kept $work)" >&2
  exit 1
fi
[ -z "${TEMPESTA_FUZZ_WORK:-}" ] && rm -rf "$work"
echo "All fuzz targets ran ${seconds}s without a finding."
