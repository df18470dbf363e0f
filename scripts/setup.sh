#!/usr/bin/env bash
# Installs what a job needs on a fresh Debian 12 machine; quick when all is there already.
# Run as root, or as a user with sudo (see scripts/lib.sh).
#   setup.sh           everything building and testing need, then Wine (not with
#                      VELTRANO_NO_WINE=1)
#   setup.sh cli       only what building and running veltrano-cli needs (scripts/run.sh)
#   setup.sh release   that and the Windows cross compilers (scripts/release.sh)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

cli_packages=(g++ cmake make libfast-float-dev libstb-dev)
windows_packages=(
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
)
test_packages=(
  googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb imagemagick x11-utils hyperfine clang-format time
  gcovr
)

wine=1
[ "${VELTRANO_NO_WINE:-0}" = 1 ] && wine=0
case "${1:-all}" in
  cli) packages=("${cli_packages[@]}"); wine=0 ;;
  release) packages=("${cli_packages[@]}" "${windows_packages[@]}"); wine=0 ;;
  all) packages=("${cli_packages[@]}" "${windows_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: setup.sh [cli|release]" >&2; exit 2 ;;
esac

mapfile -t missing < <(veltrano_missing_packages "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  veltrano_as_root apt-get update -qq
  veltrano_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "$wine" = 1 ]; then
  veltrano_as_root "$here/install-wine.sh"
fi
