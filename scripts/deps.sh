#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Run as root (or with sudo available).
# --sanitize adds what the sanitized build and the fuzz targets need: clang,
# its sanitizer and libFuzzer runtimes, and llvm-symbolizer for the stacks.
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libqt6serialport6
      libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev sox socat
      python3-pyftpdlib xvfb xauth fonts-dejavu-core srecord curl)
if [ "${1:-}" = "--sanitize" ]; then
  PKGS+=(clang libclang-rt-14-dev llvm)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
