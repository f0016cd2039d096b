#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Run as root (or with sudo available).
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libqt6serialport6
      libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev sox socat
      python3-pyftpdlib xvfb xauth fonts-dejavu-core)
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
