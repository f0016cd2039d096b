#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, only
# when one of them is missing: it asks dpkg first, names what is missing and
# only then runs apt-get (as root, or through sudo). With everything present
# it touches neither the network nor the package lists.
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
if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#PKGS[@]} Debian packages are installed; nothing to do."
  exit 0
fi
echo "deps: missing Debian packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "deps: run this as root (or install sudo) to install them." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "deps: installing them with apt-get..."
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
