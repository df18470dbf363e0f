#!/usr/bin/env bash
# The window program against the command line, both 64-bit under wine64 (natively run, no
# emulator), on one private display:
#  - each pair of QUADS (default 1M and 4M), in both modes: VeltranoStudio.exe started with
#    the three paths and Convert pressed (tests/studio_gui, StudioAtScale), timed from the
#    press to the summary; veltrano-cli.exe on the same pair, its Wine start-up (--version)
#    taken off; the median of RUNS runs each (default 3), taken alternately; then one more
#    window run for the longest the window kept a message waiting (WM_NULL sent every 2 ms,
#    which on a busy machine costs the run enough that the times are taken without it) and
#    its peak memory; and whether both outputs are the Linux program's bytes;
#  - the largest pairs, LIMITS (default 24M and 28M quads; the 32-bit programs stop at
#    about 20M), once each, with the peak memory (LIMITS= leaves them out).
# Writes the tables into their part of docs/benchmarks-windows.md.
#   bench/studio-windows.sh [QUADS...]
# The README's screenshots come from scripts/studio-shots.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
[ $# -gt 0 ] || set -- 1000000 4000000
runs=${RUNS:-3}
limits=${LIMITS-24000000 28000000}

if [ -z "${VELTRANO_STUDIO_DISPLAY:-}" ]; then
  scripts/setup.sh
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j"$(nproc)" --target studio_gui_tests VeltranoStudio veltrano-cli >/dev/null
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen >/dev/null
  # Everything below on one display and one Wine server, so that each run finds Wine warm.
  VELTRANO_STUDIO_DISPLAY=1 exec scripts/xvfb-run.sh "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
winpath() { echo "Z:$1" | tr / '\\'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
# elapsed START [LESS]: seconds since START, less LESS.
elapsed() { awk -v a="$(now)" -v b="$1" -v c="${2:-0}" 'BEGIN { printf "%.3f\n", a - b - c }'; }
studio=build-win64/bin/studio_gui_tests.exe
cli=build-win64/bin/veltrano-cli.exe

# The Wine start-up every command-line run pays, which a window started once does not.
for _ in $(seq "$runs"); do
  start=$(now)
  scripts/wine-run.sh "$cli" --version >/dev/null
  elapsed "$start"
done | median >"$work/startup"
startup=$(cat "$work/startup")

# studio_run QUADS SCULPT UV PLAIN [GAPS]: one window run into $work/studio.obj, measuring
# the answer gaps unless GAPS is 0; prints its log.
studio_run() {
  rm -f "$work/studio.obj"
  VELTRANO_SCALE_SCULPT=$(winpath "$2") VELTRANO_SCALE_UV=$(winpath "$3") \
    VELTRANO_SCALE_OUT=$(winpath "$work/studio.obj") VELTRANO_SCALE_PLAIN=$4 \
    VELTRANO_SCALE_GAPS=${5:-1} \
    scripts/wine-run.sh "$studio" --gtest_filter='StudioAtScale.*' --gtest_brief=1 2>&1 | tr -d '\r'
}

# verdict FILE SCULPT UV PLAIN: whether FILE holds the Linux program's bytes.
verdict() {
  local mode=()
  [ "$4" = 1 ] || mode=(--preserve)
  build-bench/bin/veltrano-cli "${mode[@]}" "$2" "$3" "$work/native.obj" >/dev/null 2>&1
  if cmp -s "$1" "$work/native.obj"; then echo "byte-identical"; else echo "DIFFERENT"; fi
}

rows=$work/rows.md
for quads in "$@"; do
  VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$quads" >/dev/null
  for plain in 0 1; do
    if [ "$plain" = 1 ]; then
      mode=plain
      sculpt=$root/bench/data/sculpt-$quads.obj
      uv=$root/bench/data/uv-$quads.obj
      flags=()
    else
      mode="keep everything"
      sculpt=$root/bench/data/sculpt-package-$quads.obj
      uv=$root/bench/data/uv-package-$quads.obj
      flags=(--preserve)
    fi
    echo "== $quads quads, $mode" >&2
    : >"$work/cli.times"
    : >"$work/studio.times"
    : >"$work/gaps"
    : >"$work/peaks"
    for _ in $(seq "$runs"); do
      rm -f "$work/cli.obj"
      start=$(now)
      scripts/wine-run.sh "$cli" "${flags[@]}" "$(winpath "$sculpt")" "$(winpath "$uv")" \
        "$(winpath "$work/cli.obj")" >/dev/null
      elapsed "$start" "$startup" >>"$work/cli.times"
      studio_run "$quads" "$sculpt" "$uv" "$plain" 0 >"$work/studio.log"
      grep -o 'converted in [0-9.]* s' "$work/studio.log" | awk '{ print $3 }' >>"$work/studio.times"
    done
    studio_run "$quads" "$sculpt" "$uv" "$plain" 1 >"$work/studio.log"
    grep -o 'worst answer gap [0-9.]* ms' "$work/studio.log" | awk '{ print $4 }' >>"$work/gaps"
    grep -o 'peak working set [0-9]* MB' "$work/studio.log" | awk '{ print $4 }' >>"$work/peaks"
    cli_s=$(median <"$work/cli.times")
    studio_s=$(median <"$work/studio.times")
    gap=$(sort -g "$work/gaps" | tail -n 1)
    peak=$(sort -g "$work/peaks" | tail -n 1)
    ratio=$(awk -v a="$studio_s" -v b="$cli_s" 'BEGIN { printf "%.3f", a / b }')
    echo "| $quads | $mode | $(printf %.2f "$cli_s") s | $(printf %.2f "$studio_s") s | $(printf %.2f "$ratio") | $gap ms | $peak MB | cli $(verdict "$work/cli.obj" "$sculpt" "$uv" "$plain"), window $(verdict "$work/studio.obj" "$sculpt" "$uv" "$plain") |" \
      | tee -a "$rows"
  done
done

limit_rows=$work/limits.md
: >"$limit_rows"
for quads in $limits; do
  VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$quads" >/dev/null
  sculpt=$root/bench/data/sculpt-package-$quads.obj
  uv=$root/bench/data/uv-package-$quads.obj
  in_mb=$(( ($(stat -c %s "$sculpt") + $(stat -c %s "$uv")) / 1000000 ))
  echo "== $quads quads, the largest pairs" >&2
  rm -f "$work/cli.obj"
  rc=0
  /usr/bin/time -o "$work/time.txt" -f "%e %M" scripts/wine-run.sh "$cli" --preserve \
    "$(winpath "$sculpt")" "$(winpath "$uv")" "$(winpath "$work/cli.obj")" >/dev/null \
    2>"$work/cli.err" || rc=$?
  read -r secs kb < <(tail -n 1 "$work/time.txt")
  if [ "$rc" = 0 ]; then
    result="written, $(verdict "$work/cli.obj" "$sculpt" "$uv" 0)"
  else
    # The message names the files by their Windows paths; the folder is left out (taken
    # from the environment, where no backslash is an escape).
    result="exit $rc: $(tr -d '\r' <"$work/cli.err" | folder=$(winpath "$root/") awk '{
      while ((i = index($0, ENVIRON["folder"])) > 0)
        $0 = substr($0, 1, i - 1) substr($0, i + length(ENVIRON["folder"]))
      print }' | tr '\n' ' ')"
  fi
  echo "| $quads | $in_mb MB | veltrano-cli.exe | $secs s | $(( kb * 1024 / 1000000 )) MB | $result |" | tee -a "$limit_rows"
  studio_run "$quads" "$sculpt" "$uv" 0 >"$work/studio.log" || true
  secs=$(grep -o 'converted in [0-9.]* s' "$work/studio.log" | awk '{ print $3 }')
  peak=$(grep -o 'peak working set [0-9]* MB' "$work/studio.log" | awk '{ print $4 }')
  box=$(sed -n 's/^box: //p' "$work/studio.log")
  if [ -f "$work/studio.obj" ]; then
    result="written, $(verdict "$work/studio.obj" "$sculpt" "$uv" 0)"
  else
    result="box \"$box\"; nothing written"
  fi
  echo "| $quads | $in_mb MB | VeltranoStudio.exe | ${secs:--} s | ${peak:--} MB | $result |" | tee -a "$limit_rows"
  rm -f "$work"/*.obj
done

{
  echo "Made by \`bench/studio-windows.sh $*\` on $(date -u +%Y-%m-%d), load average"
  echo "$(cut -d' ' -f1 /proc/loadavg) at the end: the 64-bit programs under wine64 (native x86-64"
  echo "code, no emulator) on a private Xvfb display. The command line's time is its run less"
  echo "Wine's start-up (\`--version\`, $(printf %.2f "$startup") s); the window's is from the press of"
  echo "Convert to the summary. Medians of $runs runs of each, the two programs alternating. The"
  echo "worst gap is the longest a WM_NULL sent every 2 ms waited for its answer, in one more run"
  echo "of the window (the times are taken without those messages), which also gives the peak."
  echo
  echo "| quads | mode | veltrano-cli.exe | VeltranoStudio.exe | ratio | worst gap | window's peak working set | outputs |"
  echo "|---|---|---|---|---|---|---|---|"
  cat "$rows"
  if [ -s "$limit_rows" ]; then
    echo
    echo "The largest pairs, keep-everything mode, one run each (the window's time to the summary):"
    echo
    echo "| quads | inputs | program | time | peak working set | result |"
    echo "|---|---|---|---|---|---|"
    cat "$limit_rows"
  fi
} >"$work/section.md"
veltrano_replace_section docs/benchmarks-windows.md studio "$work/section.md" "The Windows program at scale"
echo "wrote docs/benchmarks-windows.md"
