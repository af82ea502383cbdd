#!/usr/bin/env bash
# Installs every Debian package the game needs to build, run and test (as root on Debian 12).
# Both README commands call this first; it does nothing when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsqlite3-dev sqlite3
  libssl-dev
  nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-mixer-2.0-0  # the mixer is opened at run time
  librsvg2-dev libpango1.0-dev libcairo2-dev libfontconfig-dev
  fonts-noto-core fonts-noto-cjk
  libcurl4-openssl-dev libcurl4  # the runtime library is opened on the first web request
  libgtest-dev libgmock-dev
  libbenchmark-dev
  clang libclang-rt-14-dev  # the opt-in fuzz build (-DDF_FUZZ=ON, fuzz/README.md)
  python3
  xvfb  # a windowed run in the tests (xvfb-run)
  sox libsox-fmt-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  # Not every machine has sudo: name the packages and the command, to run as root.
  {
    echo "Missing Debian packages: ${missing[*]}"
    echo "Install them as root, then run this again:"
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    echo "(for example through 'su -c \"...\"', or with sudo where it is set up)"
  } >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
