#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; quick when all
# is there already. Run as root, or as a user with sudo (see scripts/lib.sh).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

packages=(
  g++ cmake make googletest libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  clang-14 libclang-rt-14-dev
  xvfb imagemagick x11-utils hyperfine clang-format time
  libfast-float-dev libstb-dev gcovr
)

mapfile -t missing < <(veltrano_missing_packages "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  veltrano_as_root apt-get update -qq
  veltrano_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "${VELTRANO_NO_WINE:-0}" != 1 ]; then
  veltrano_as_root "$here/install-wine.sh"
fi
