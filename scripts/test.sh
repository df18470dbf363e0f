#!/usr/bin/env bash
# Every test: native (warnings as errors), native with AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded parts with ThreadSanitizer, the 64-bit Windows
# build under wine64, the 32-bit one under Wine on an emulator, and short fuzz runs.
# Installs what it needs first. Set VELTRANO_SKIP_WIN64=1 or VELTRANO_SKIP_WIN32=1 to leave
# a Windows build out, VELTRANO_GUI_TESTS=0 to leave out the tests that drive the Windows
# programs' windows.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
start=$(date +%s)

"$root/scripts/setup.sh"

step() { printf '\n== %s\n' "$*"; }

step "formatting (.clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "native build and tests"
cmake --preset native -DVELTRANO_WERROR=ON >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native

step "sanitizer build and tests"
cmake --preset asan -DVELTRANO_WERROR=ON >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan

step "thread sanitizer build and tests (saving and the command-line program run threads)"
cmake --preset tsan -DVELTRANO_WERROR=ON >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan

gui_filter=()
[ "${VELTRANO_GUI_TESTS:-1}" = 0 ] && gui_filter=(-LE gui)

if [ "${VELTRANO_SKIP_WIN64:-0}" != 1 ]; then
  step "64-bit Windows build and tests under wine64 (VeltranoStudio.exe, veltrano-cli.exe)"
  cmake --preset win64 -DVELTRANO_WERROR=ON >/dev/null
  cmake --build --preset win64 -j"$jobs"
  # Including the tests that drive VeltranoStudio.exe through its window (on a display of
  # their own); natively run, so no second chance is needed.
  ctest --preset win64 "${gui_filter[@]}"
fi

if [ "${VELTRANO_SKIP_WIN32:-0}" != 1 ]; then
  step "32-bit Windows build and tests under Wine"
  cmake --preset win32 -DVELTRANO_WERROR=ON >/dev/null
  cmake --build --preset win32 -j"$jobs"
  # The 32-bit Wine we test under runs on an emulator that now and then loses a process
  # (a segmentation fault inside the emulation, "wine client error"). A test gets a second
  # run when its first one fails; a real fault fails both.
  # Including the tests that drive Veltrano.exe through its dialogs (on a display of
  # their own; of VeltranoStudio.exe only that it starts); VELTRANO_GUI_TESTS=0 leaves them
  # out.
  ctest --preset win32 --repeat until-pass:2 "${gui_filter[@]}"
fi

step "release packages (scripts/release.sh), checked as a user would meet them"
"$root/scripts/release.sh"
bash "$root/tests/release/check.sh"

# --- fuzzing: a short run of each libFuzzer target (about a minute in all) ---------
step "fuzz targets, ${VELTRANO_FUZZ_SECONDS:-15} s each"
"$root/scripts/fuzz.sh" "${VELTRANO_FUZZ_SECONDS:-15}"
# --- end of fuzzing ---------------------------------------------------------------

step "all tests passed in $(( $(date +%s) - start )) s"
