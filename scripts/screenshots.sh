#!/usr/bin/env bash
# Renders every page of the window, offscreen, into docs/screenshots/: the
# simulated unit's configuration is retrieved into a scratch workspace first,
# so the pages show realistic content. Builds with debug mode on, so the
# Debug page is among them.
#   scripts/screenshots.sh [FOLDER]     (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshots}")"
scripts/deps.sh
# A build of its own, so the normal build keeps debug mode off.
cmake -S . -B build-shots -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMPESTA_DEBUG_MODE=ON \
  -DTEMPESTA_BUILD_TESTS=OFF >/dev/null
cmake --build build-shots -j"$(nproc)" --target tempesta tempesta-cli tempesta-sim
run_dir=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -rf "$run_dir"' EXIT
export TEMPESTA_WORKSPACE="$run_dir/workspace"
export XDG_RUNTIME_DIR="$run_dir/runtime"
mkdir -p "$TEMPESTA_WORKSPACE" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
echo 1234 > "$run_dir/password"
build-shots/sim/tempesta-sim --port 0 --password-file "$run_dir/password" > "$run_dir/sim.out" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^tcp ' "$run_dir/sim.out" 2>/dev/null && break
  sleep 0.1
done
tcp=$(sed -n 's/^tcp //p' "$run_dir/sim.out")
cli=build-shots/src/tempesta-cli
"$cli" sites add "Demo Unit" >/dev/null
"$cli" sites connection "Demo Unit" --tcp "$tcp" --remember-password-file "$run_dir/password" >/dev/null
"$cli" sites select "Demo Unit" >/dev/null
"$cli" config retrieve --site "Demo Unit" --yes >/dev/null
rm -f "$out"/*.png
QT_QPA_PLATFORM=offscreen build-shots/src/tempesta --screenshots "$out"
