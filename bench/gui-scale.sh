#!/usr/bin/env bash
# The Windows program at scale: drives Veltrano.exe under Wine through Open, Open, Save on
# the generated pair of each size, and prints the times and the program's peak memory.
#   bench/gui-scale.sh [QUADS...]      default: 2000000 4000000
# A run that does not finish within TIMEOUT seconds (default 900) is started again, up to
# TRIES times (default 4): under the emulator a lost Wine process is not unheard of.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
[ $# -gt 0 ] || set -- 2000000 4000000
timeout_s=${TIMEOUT:-900}
tries=${TRIES:-4}

scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target gui_tests Veltrano >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target veltrano-gen veltrano-cli >/dev/null
VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$@" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
winpath() { echo "Z:$1" | tr / '\\'; }

for quads in "$@"; do
  echo "== $quads quads: Veltrano.exe under Wine (emulated 32-bit x86)"
  sculpt=$root/bench/data/sculpt-$quads.obj
  uv=$root/bench/data/uv-$quads.obj
  for attempt in $(seq "$tries"); do
    if VELTRANO_SCALE_SCULPT=$(winpath "$sculpt") VELTRANO_SCALE_UV=$(winpath "$uv") \
       VELTRANO_SCALE_OUT=$(winpath "$out/merged.obj") \
       timeout "$timeout_s" scripts/xvfb-run.sh scripts/wine-run.sh \
         build-win32/bin/gui_tests.exe --gtest_filter='VeltranoAtScale.*' --gtest_brief=1; then
      if [ -f "$out/merged.obj" ]; then
        build-bench/bin/veltrano-cli "$sculpt" "$uv" "$out/native.obj" >/dev/null
        cmp "$out/merged.obj" "$out/native.obj" && echo "output byte-identical to the Linux program's"
      fi
      break
    fi
    echo "attempt $attempt did not finish; starting again" >&2
    pkill -f 'gui_tests.exe|Veltrano.exe' 2>/dev/null || true
  done
  rm -f "$out"/*.obj
done
