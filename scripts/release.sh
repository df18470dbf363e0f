#!/usr/bin/env bash
# Makes the release packages in dist/ with CMake's CPack:
#   Veltrano-VERSION-windows-x64.zip      VeltranoStudio.exe, veltrano-cli.exe (64-bit),
#                                         Veltrano.exe (the 32-bit dialog)
#   Veltrano-VERSION-linux-x86_64.tar.gz  veltrano-cli
# each with README.txt, LICENSE, THIRD-PARTY-NOTICES.txt and the example pair, and a
# .sha256 file beside it. Installs what it needs (compilers, no Wine), then builds the
# presets release-linux, release-win32 (only the dialog) and release-win64, which packs the
# 32-bit build's dialog with its own programs (release/CMakeLists.txt says what goes in).
# tests/release/check.sh checks the packages as a user would.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" release
cd "$root"
jobs=$(nproc)

# The 32-bit build before the 64-bit one: the Windows package takes its dialog and the
# notices of what the dialog contains.
for preset in release-linux release-win32 release-win64; do
  echo "release: building $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
done

mkdir -p dist
rm -f dist/Veltrano-*
for preset in release-linux release-win64; do
  rm -rf "build-$preset/packages"
  cpack --preset "$preset" >/dev/null
  cp "build-$preset"/packages/Veltrano-* dist/
done
ls -l dist/Veltrano-*
