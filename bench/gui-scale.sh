#!/usr/bin/env bash
# The Windows program at scale: drives Veltrano.exe under Wine through Open, Open, Save on
# the generated pair of each size, prints the times and the program's peak memory, and
# writes them as a table into its part of docs/benchmarks-windows.md.
#   bench/gui-scale.sh [QUADS...]      default: 2000000 4000000
# A run that does not finish within TIMEOUT seconds (default 900) is started again, up to
# TRIES times (default 4): under the emulator a lost Wine process is not unheard of.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
[ $# -gt 0 ] || set -- 2000000 4000000
timeout_s=${TIMEOUT:-900}
tries=${TRIES:-4}

scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target gui_tests Veltrano >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$@" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
winpath() { echo "Z:$1" | tr / '\\'; }
rows=$out/rows.md

for quads in "$@"; do
  echo "== $quads quads: Veltrano.exe under Wine (emulated 32-bit x86)"
  sculpt=$root/bench/data/sculpt-$quads.obj
  uv=$root/bench/data/uv-$quads.obj
  for attempt in $(seq "$tries"); do
    if VELTRANO_SCALE_SCULPT=$(winpath "$sculpt") VELTRANO_SCALE_UV=$(winpath "$uv") \
       VELTRANO_SCALE_OUT=$(winpath "$out/merged.obj") \
       timeout "$timeout_s" scripts/xvfb-run.sh scripts/wine-run.sh \
         build-win32/bin/gui_tests.exe --gtest_filter='VeltranoAtScale.*' --gtest_brief=1 \
         | tee "$out/run.log"; then
      outcome="out of memory, reported; no file written"
      if [ -f "$out/merged.obj" ]; then
        build-bench/bin/veltrano-cli "$sculpt" "$uv" "$out/native.obj" >/dev/null
        if cmp -s "$out/merged.obj" "$out/native.obj"; then
          outcome="written, byte-identical to the Linux program's"
        else
          outcome="written, DIFFERENT from the Linux program's"
        fi
      fi
      echo "$outcome"
      times=$(grep -o 'open sculpt done at [0-9.]* s, open UV source at [0-9.]* s, save at [0-9.]* s' "$out/run.log" \
        | awk '{ print $5 " s | " $11 " s | " $15 " s" }')
      peak=$(grep -o 'peak working set [0-9]* MB' "$out/run.log" | awk '{ print $4 " MB" }')
      in_mb=$(( ($(stat -c %s "$sculpt") + $(stat -c %s "$uv")) / 1000000 ))
      echo "| $quads | $in_mb MB | $times | $peak | $outcome |" >>"$rows"
      break
    fi
    echo "attempt $attempt did not finish; starting again" >&2
    pkill -f 'gui_tests.exe|Veltrano.exe' 2>/dev/null || true
  done
  rm -f "$out"/*.obj
done

{
  echo "Made by \`bench/gui-scale.sh $*\` on $(date -u +%Y-%m-%d): the 32-bit \`Veltrano.exe\`"
  echo "driven through its dialogs (Open, Open, Save) by \`tests/gui\`, under Wine on qemu-i386"
  echo "user-mode emulation (this machine cannot run 32-bit x86 code natively), so every time"
  echo "is several times what Windows on the same processor would take. Times are from the"
  echo "first button press and include the file dialogs."
  echo
  echo "| quads | inputs | sculpt loaded | UV source loaded | saved | peak working set | result |"
  echo "|---|---|---|---|---|---|---|"
  cat "$rows"
} >"$out/section.md"
veltrano_replace_section docs/benchmarks-windows.md gui-scale "$out/section.md" "The Windows program at scale"
echo "wrote docs/benchmarks-windows.md"
