#!/usr/bin/env bash
# Sets up, builds and starts the tool with a simulated unit as its peer.
#
# The demo keeps its own workspace (default ~/.local/share/tempesta-demo, or
# $TEMPESTA_WORKSPACE when set), so it never touches an operator's sites. It
# starts tempesta-sim on 127.0.0.1 and opens the tool on the site "Demo Unit",
# which points at it; the demo unit's password is 1234 (remembered there).
# Pass --no-sim to start the tool alone on the normal workspace, --debug to
# build with the engineering (Debug) page and its controls (the CAP panel,
# the GPI group, "Send EOM").
set -euo pipefail
cd "$(dirname "$0")/.."
no_sim=0
debug=OFF
for arg in "$@"; do
  case "$arg" in
    --no-sim) no_sim=1 ;;
    --debug) debug=ON ;;
    *) echo "usage: scripts/run.sh [--no-sim] [--debug]" >&2; exit 2 ;;
  esac
done
scripts/deps.sh
scripts/build.sh -DTEMPESTA_DEBUG_MODE=$debug

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the window." >&2
fi

if [ "$no_sim" = 1 ]; then
  exec build/src/tempesta
fi

export TEMPESTA_WORKSPACE="${TEMPESTA_WORKSPACE:-${XDG_DATA_HOME:-$HOME/.local/share}/tempesta-demo}"
mkdir -p "$TEMPESTA_WORKSPACE"
run_dir=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -rf "$run_dir"' EXIT

echo 1234 > "$run_dir/password"
build/sim/tempesta-sim --port 0 --log-grow-seconds 120 --password-file "$run_dir/password" --pty --link-dir "$run_dir" \
  --board-ftp > "$run_dir/sim.out" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^pty ' "$run_dir/sim.out" 2>/dev/null && grep -q '^ftp ' "$run_dir/sim.out" && break
  sleep 0.1
done
tcp=$(sed -n 's/^tcp //p' "$run_dir/sim.out")
pty=$(sed -n 's/^pty //p' "$run_dir/sim.out")
ftp_port=$(sed -n 's/^ftp .*://p' "$run_dir/sim.out")
if [ -z "$tcp" ]; then
  echo "The simulated unit did not start:" >&2
  cat "$run_dir/sim.out" >&2
  exit 1
fi
echo "Simulated unit: TCP $tcp, serial $pty (COM9 in the demo workspace)"

cli=build/src/tempesta-cli
sites=$("$cli" sites list)
grep -q '"Demo Unit"' <<<"$sites" || "$cli" sites add "Demo Unit" >/dev/null
"$cli" ports set 9 "$pty"
"$cli" sites connection "Demo Unit" --tcp "$tcp" --remember-password-file "$run_dir/password"
"$cli" sites select "Demo Unit" >/dev/null
# The simulated network board's FTP server listens on a free port; the demo
# workspace's settings point the tool at it.
if [ -n "$ftp_port" ]; then
  /usr/bin/python3 - "$TEMPESTA_WORKSPACE/tempesta.ini" "$ftp_port" <<'PY'
import configparser, sys
path, port = sys.argv[1], sys.argv[2]
c = configparser.ConfigParser()
c.optionxform = str
c.read(path)
if not c.has_section("ftp"):
    c.add_section("ftp")
c.set("ftp", "port", port)
with open(path, "w") as f:
    c.write(f, space_around_delimiters=False)
PY
fi
# Placeholder images only the simulated unit accepts, as the demo's package
# beside the program (the workspace is the demo's program folder).
[ -f "$TEMPESTA_WORKSPACE/tempesta_upgrade.dat" ] ||
  /usr/bin/python3 scripts/make_demo_package.py "$TEMPESTA_WORKSPACE/tempesta_upgrade.dat"

build/src/tempesta
