#!/usr/bin/env bash
# Where the 32-bit Windows programs stop: veltrano-cli.exe and Veltrano.exe (through its
# dialogs, by tests/gui) under Wine on the generated pair of each size, one run at a time,
# with each run's peak working set. Every run saves over an existing small file, so that a
# failed run shows whether it left that file as it was and nothing beside it. Writes the
# table into its part of docs/benchmarks-windows.md.
#   bench/win32-limits.sh [QUADS...]   default: 4M, 8M, 16M, ... until a size fails
# Doubling goes on until a size fails (memory running out, or a file of 4 GiB or more,
# which loading refuses whatever memory is left); then the gap between the largest size
# converted and the smallest that failed is halved, in whole millions, until it is 4M or
# less.
# Pairs are generated in bench/data (about 245 bytes of input per quad) and kept; delete
# the big ones afterwards. TIMEOUT (default 3600) bounds each run in seconds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
timeout_s=${TIMEOUT:-3600}
args=$*
doubling=0
if [ $# -eq 0 ]; then
  doubling=1
  set -- 4000000
fi

scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2 --target gui_tests Veltrano veltrano-cli >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target veltrano-cli veltrano-gen >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:$1" | tr / '\\'; }
export winroot="$(winpath "$root")\\"
rows=$work/rows.md
fits=$work/fits.txt
: >"$fits"
echo "older work, to be replaced only by a complete file" >"$work/older.obj"

# A run's folder: the target holds a small older file and nothing else.
prepare() {
  rm -rf "$1"
  mkdir -p "$1"
  cp "$work/older.obj" "$1/merged.obj"
}

# What a run that wrote nothing left behind: the older file, unchanged, alone.
untouched() {
  if [ "$(ls -A "$1")" != merged.obj ]; then
    echo "FILES LEFT BESIDE THE TARGET: $(ls -A "$1" | tr '\n' ' ')"
  elif ! cmp -s "$1/merged.obj" "$work/older.obj"; then
    echo "THE TARGET CHANGED"
  else
    echo "target unchanged, nothing beside it"
  fi
}

# What a run that wrote the file left: that file alone, the Linux program's bytes.
written() {
  local dir=$1 sculpt=$2 uv=$3
  [ -f "$work/native.obj" ] || build-bench/bin/veltrano-cli "$sculpt" "$uv" "$work/native.obj" >/dev/null
  if [ "$(ls -A "$dir")" != merged.obj ]; then
    echo "written, but FILES LEFT BESIDE IT: $(ls -A "$dir" | tr '\n' ' ')"
  elif cmp -s "$dir/merged.obj" "$work/native.obj"; then
    echo "written, byte-identical to the Linux program's"
  else
    echo "written, DIFFERENT from the Linux program's"
  fi
}

# row QUADS PROGRAM SECONDS PEAK_MB RESULT
row() {
  local per_quad
  per_quad=$(awk -v p="$4" -v q="$1" 'BEGIN { if (p > 0) printf "%.0f", p * 1e6 / q; else print "-" }')
  echo "| $1 | $(( in_bytes / 1000000 )) MB | $2 | $3 s | $4 MB | $per_quad | $5 |" | tee -a "$rows"
  case $5 in written,\ byte-identical*) echo "$2 $1 $4" >>"$fits" ;; esac
}

run_cli() {
  local quads=$1 sculpt=$2 uv=$3 dir=$work/cli rc=0 secs kb result
  prepare "$dir"
  /usr/bin/time -o "$work/time.txt" -f "%e %M" timeout "$timeout_s" \
    scripts/wine-run.sh build-win32/bin/veltrano-cli.exe "$(winpath "$sculpt")" "$(winpath "$uv")" \
    "$(winpath "$dir/merged.obj")" >"$work/cli.out" 2>"$work/cli.raw" || rc=$?
  # Paths named relative to the checkout, so that the table names no folder of this machine.
  tr -d '\r' <"$work/cli.raw" | awk '{
      prefix = ENVIRON["winroot"]
      while ((at = index($0, prefix)) > 0) $0 = substr($0, 1, at - 1) substr($0, at + length(prefix))
      print }' >"$work/cli.err"
  read -r secs kb < <(tail -n 1 "$work/time.txt")
  case $rc in
    0) result=$(written "$dir" "$sculpt" "$uv") ;;
    3) if [ "$(cat "$work/cli.err")" = "Out of memory." ]; then
         result="exit 3, \"Out of memory.\"; $(untouched "$dir")"
       else
         result="exit 3: $(tr '\n' ' ' <"$work/cli.err"); $(untouched "$dir")"
       fi ;;
    124) result="DID NOT FINISH within $timeout_s s" ;;
    *) result="exit $rc: $(tr '\n' ' ' <"$work/cli.err"); $(untouched "$dir")" ;;
  esac
  # ru_maxrss is in KiB; the dialog's figure is in decimal megabytes.
  row "$quads" veltrano-cli.exe "$secs" "$(( kb * 1024 / 1000000 ))" "$result"
  [ "$rc" -eq 0 ]
}

run_gui() {
  local quads=$1 sculpt=$2 uv=$3 dir=$work/gui rc=0 secs peak box step result
  prepare "$dir"
  VELTRANO_SCALE_SCULPT=$(winpath "$sculpt") VELTRANO_SCALE_UV=$(winpath "$uv") \
    VELTRANO_SCALE_OUT=$(winpath "$dir/merged.obj") \
    timeout "$timeout_s" scripts/xvfb-run.sh scripts/wine-run.sh \
    build-win32/bin/gui_tests.exe --gtest_filter='VeltranoAtScale.*' --gtest_brief=1 \
    >"$work/gui.raw" 2>&1 || rc=$?
  tr -d '\r' <"$work/gui.raw" >"$work/gui.log"
  secs=$(grep -o ', save at [0-9.]* s' "$work/gui.log" | awk '{ print $4 }')
  peak=$(grep -o 'peak working set [0-9]* MB' "$work/gui.log" | awk '{ print $4 }')
  box=$(sed -n 's/^box: //p' "$work/gui.log")
  step=$(sed -n 's/^ended at: //p' "$work/gui.log")
  if [ "$rc" -eq 124 ]; then
    result="DID NOT FINISH within $timeout_s s"
  elif [ "$box" = "Info / Ok!" ] && [ "$rc" -eq 0 ]; then
    result=$(written "$dir" "$sculpt" "$uv")
  elif [ -n "$box" ]; then
    result="box \"${box#* / }\" at $step; $(untouched "$dir")"
  else
    result="TEST FAILED (exit $rc): $(grep -m 3 -E 'Failure|error|what\(\)' "$work/gui.log" | tr '\n' ' ')"
  fi
  row "$quads" Veltrano.exe "${secs:--}" "${peak:-0}" "$result"
  [ "$rc" -eq 0 ] && [ "$box" = "Info / Ok!" ]
}

good=0
bad=
while [ $# -gt 0 ]; do
  quads=$1
  shift
  VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh --plain "$quads" >/dev/null
  sculpt=$root/bench/data/sculpt-$quads.obj
  uv=$root/bench/data/uv-$quads.obj
  in_bytes=$(( $(stat -L -c %s "$sculpt") + $(stat -L -c %s "$uv") ))
  rm -f "$work/native.obj"
  echo "== $quads quads" >&2
  ok=1
  run_cli "$quads" "$sculpt" "$uv" || ok=0
  run_gui "$quads" "$sculpt" "$uv" || ok=0
  rm -f "$work/native.obj"
  rm -rf "$work/cli" "$work/gui"
  [ "$doubling" -eq 1 ] || continue
  if [ "$ok" -eq 1 ]; then
    good=$quads
    [ -n "$bad" ] || set -- $(( quads * 2 ))
  else
    bad=$quads
  fi
  if [ -n "$bad" ] && [ $(( bad - good )) -gt 4000000 ]; then
    set -- $(( (good + bad) / 2000000 * 1000000 ))
  fi
done

# Peak = fixed + per quad x quads, through the two largest sizes each program converted;
# what that leaves room for in 2 GiB (32-bit Windows) and 4 GiB (large-address-aware on
# 64-bit Windows). The working set is a floor for the address space the program needs.
fit_text() {
  local program=$1
  { grep "^$program " "$fits" || true; } | sort -k2,2n | tail -n 2 | awk -v name="$program" '
    { q[NR] = $2; p[NR] = $3 }
    END {
      if (NR < 2) exit
      slope = (p[2] - p[1]) * 1e6 / (q[2] - q[1]); fixed = p[2] - slope * q[2] / 1e6
      printf "- `%s`: %.0f bytes per quad and %.0f MB fixed (from %d and %d quads); ", \
        name, slope, fixed, q[1], q[2]
      printf "at most about %.1fM quads in 2 GiB, %.1fM in 4 GiB.\n", \
        (2147.48 - fixed) / slope, (4294.97 - fixed) / slope
    }'
}

{
  echo "Made by \`bench/win32-limits.sh${args:+ $args}\` on $(date -u +%Y-%m-%d), one run at a time, under"
  echo "Wine on qemu-i386 as above. Each run saves over an existing small file. Peak working set"
  echo "as Windows reports it (under Wine: the emulating process's resident peak, so it"
  echo "includes the emulator's own few tens of megabytes); bytes per quad is that peak over the quads."
  echo
  echo "| quads | inputs | program | time | peak working set | bytes per quad | result |"
  echo "|---|---|---|---|---|---|---|"
  sort -t '|' -k2,2n -s "$rows"
  echo
  fit_text veltrano-cli.exe
  fit_text Veltrano.exe
} >"$work/section.md"
veltrano_replace_section docs/benchmarks-windows.md win32-limits "$work/section.md" "The Windows program at scale"
cat "$work/section.md"
echo "wrote docs/benchmarks-windows.md"
