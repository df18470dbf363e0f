#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; quick when all
# is there already. Run as root (or with sudo available).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(
  g++ cmake make googletest libbenchmark-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  clang-14 libclang-rt-14-dev
  xvfb imagemagick x11-utils hyperfine clang-format
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "${VELTRANO_NO_WINE:-0}" != 1 ] && [ -x "$here/install-wine.sh" ]; then
  "$here/install-wine.sh"
fi
