#!/usr/bin/env bash
# The plain conversion on one core, two, eight and all of them, each against the floor
# measured in the same run (veltrano-floor: both inputs read, the output's bytes written
# and synced through the save piece), as whole processes pinned with taskset, the runs of
# each core count alternated so that a drift of the machine's speed touches all alike.
# First checks that the output and the report are the same bytes for VELTRANO_THREADS =
# 1, 2, 3, 8 and the machine's own count. Prints a Markdown table.
#   bench/cores.sh [QUADS]      default: 1000000
# Environment: REPS (runs per figure, default 7), DATA (the folder of the pairs, default
# bench/data, generated there when missing), BASE (another build's veltrano-cli, timed in
# the same alternation, for an A/B column).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
reps=${REPS:-7}
quads=${1:-1000000}
data=${DATA:-bench/data}
base=${BASE:-}

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen veltrano-floor >/dev/null
cli=$root/build-bench/bin/veltrano-cli
floor=$root/build-bench/bin/veltrano-floor
sculpt=$data/sculpt-$quads.obj
uv=$data/uv-$quads.obj
if [ ! -f "$sculpt" ] || [ ! -f "$uv" ]; then
  VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh --plain "$quads" >/dev/null
  sculpt=bench/data/sculpt-$quads.obj
  uv=bench/data/uv-$quads.obj
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The same bytes whatever the thread count.
for threads in 1 2 3 8 all; do
  if [ "$threads" = all ]; then
    env -u VELTRANO_THREADS "$cli" --report "$out/report-$threads.json" "$sculpt" "$uv" "$out/out-$threads.obj" >/dev/null
  else
    VELTRANO_THREADS=$threads "$cli" --report "$out/report-$threads.json" "$sculpt" "$uv" "$out/out-$threads.obj" >/dev/null
  fi
  cmp "$out/out-1.obj" "$out/out-$threads.obj"
  cmp "$out/report-1.json" "$out/report-$threads.json"
done
echo "same output and report for VELTRANO_THREADS = 1, 2, 3, 8 and unset" >&2
bytes=$(stat -c %s "$out/out-1.obj")
rm -f "$out"/out-* "$out"/report-*

# run CPUS COMMAND...: wall seconds and peak kilobytes of one pinned run.
run() {
  local cpus=$1
  shift
  { /usr/bin/time -f "%e %M" taskset -c "$cpus" "$@" >/dev/null; } 2>&1 | tail -n 1
}
median() {
  sort -n | sed -n "$(( (reps + 1) / 2 ))p"
}

last=$(( $(nproc) - 1 ))
echo "| cores | floor | plain | plain / floor | peak memory |${base:+ before | before / plain |}"
echo "|---|---|---|---|---|${base:+---|---|}"
for cpus in 0 0-1 0-7 "0-$last"; do
  floors=() plains=() bases=() peak=0
  for _ in $(seq "$reps"); do
    read -r secs _ < <(run "$cpus" "$floor" "$sculpt" "$uv" "$out/floor.obj" "$bytes")
    floors+=("$secs")
    read -r secs kb < <(run "$cpus" "$cli" "$sculpt" "$uv" "$out/merged.obj")
    plains+=("$secs")
    [ "$kb" -gt "$peak" ] && peak=$kb
    if [ -n "$base" ]; then
      read -r secs _ < <(run "$cpus" "$base" "$sculpt" "$uv" "$out/merged.obj")
      bases+=("$secs")
    fi
  done
  f=$(printf '%s\n' "${floors[@]}" | median)
  p=$(printf '%s\n' "${plains[@]}" | median)
  count=$(taskset -c "$cpus" nproc)
  line="| $count | $f s | $p s | $(awk -v p="$p" -v f="$f" 'BEGIN { printf "%.2f×", p / f }') | $(( peak / 1024 )) MB |"
  if [ -n "$base" ]; then
    b=$(printf '%s\n' "${bases[@]}" | median)
    line="$line $b s | $(awk -v p="$p" -v b="$b" 'BEGIN { printf "%.2f×", b / p }') |"
  fi
  echo "$line"
done
echo
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg); median of $reps runs, page cache warm."
