#!/usr/bin/env bash
# The benchmark suite: generates (and caches) realistic pairs, times every stage against
# the floor and the reference implementations, times the command-line program end to end
# with its peak memory, and writes the tables into their part of docs/benchmarks.md (the
# hand-written notes around it stay).
#   bench/run.sh [QUADS...]      default: 100000 1000000 4000000
# Environment: REPS (runs per figure, default 5), LITERAL_MAX (largest face count for the
# literal matching loop, default 20000: it is quadratic).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
reps=${REPS:-5}
literal_max=${LITERAL_MAX:-20000}
[ $# -gt 0 ] || set -- 100000 1000000 4000000

VELTRANO_NO_WINE=1 scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" >/dev/null
VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$@" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
stages=$out/stages.md
cli=$out/cli.md
preserve=$out/preserve.md
preserve_stages=$out/preserve-stages.md

# time_cli ARGS...: median wall and CPU time of $reps runs and the peak memory, as
# "wall cpu peak_kb".
time_cli() {
  local times=() cpus=() peak=0 secs kb user sys
  build-bench/bin/veltrano-cli "$@" >/dev/null
  for _ in $(seq "$reps"); do
    read -r secs kb user sys < <( { /usr/bin/time -f "%e %M %U %S" build-bench/bin/veltrano-cli \
      "$@" >/dev/null; } 2>&1 | tail -n 1)
    times+=("$secs")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p")" \
    "$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p")" "$peak"
}

for quads in "$@"; do
  sculpt=bench/data/sculpt-$quads.obj
  uv=bench/data/uv-$quads.obj
  echo "== $quads quads" >&2
  build-bench/bin/veltrano-stages --reps "$reps" --literal-max "$literal_max" \
    "$sculpt" "$uv" "$out/merged.obj" | tee -a "$stages" >&2
  # The whole program as a user runs it: a fresh process, page cache warm.
  build-bench/bin/veltrano-cli "$sculpt" "$uv" "$out/merged.obj" >/dev/null
  times=()
  cpus=()
  peak=0
  for _ in $(seq "$reps"); do
    read -r secs kb user sys < <( { /usr/bin/time -f "%e %M %U %S" build-bench/bin/veltrano-cli \
      "$sculpt" "$uv" "$out/merged.obj" >/dev/null; } 2>&1 | tail -n 1)
    times+=("$secs")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p")
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p")
  in_mb=$(( ($(stat -c %s "$sculpt") + $(stat -c %s "$uv")) / 1000000 ))
  out_mb=$(( $(stat -c %s "$out/merged.obj") / 1000000 ))
  per_quad=$(awk -v s="$median" -v q="$quads" 'BEGIN { printf "%.0f", s / q * 1e9 }')
  echo "| $quads | $in_mb MB | $out_mb MB | $median s | $cpu s | $per_quad ns | $(( peak / 1024 )) MB |" | tee -a "$cli" >&2

  # --preserve on the UV-package pair of the same size, against the plain run above.
  psculpt=bench/data/sculpt-package-$quads.obj
  puv=bench/data/uv-package-$quads.obj
  build-bench/bin/veltrano-preserve-stages --reps "$reps" "$psculpt" "$puv" "$out/preserved.obj" \
    | tee -a "$preserve_stages" >&2
  read -r pwall pcpu ppeak < <(time_cli --preserve "$psculpt" "$puv" "$out/preserved.obj")
  pin_mb=$(( ($(stat -c %s "$psculpt") + $(stat -c %s "$puv")) / 1000000 ))
  echo "| $quads | $pin_mb MB | $pwall s | $pcpu s | $(( ppeak / 1024 )) MB |" \
    "$(awk -v p="$pwall" -v m="$median" 'BEGIN { printf "%.2f×", p / m }') |" \
    "$(awk -v p="$ppeak" -v m="$peak" 'BEGIN { printf "%.2f×", p / m }') |" | tee -a "$preserve" >&2
done

{
  echo "Made by \`bench/run.sh $*\` on $(date -u +%Y-%m-%d): $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs),"
  echo "$(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); page cache warm; median of $reps runs."
  echo
  echo "## Command-line program end to end (load, load, merge, write, flush)"
  echo
  echo "The two inputs load on two cores at once, and the save writes positions and texture"
  echo "coordinates on the second core while the matcher builds its index, then each face there as"
  echo "soon as the matching has settled it; CPU time is both cores' sum."
  echo
  echo "| quads | inputs | output | time | CPU time | per quad | peak memory |"
  echo "|---|---|---|---|---|---|---|"
  cat "$cli"
  echo
  echo "## Stages, in process"
  echo
  echo "Floor: reading the two inputs into memory, and writing the output's bytes (with the"
  echo "flush to disk the save does too, and once without it). Reference: the sscanf reader, the"
  echo "literal matching loop (only up to $literal_max faces: it is quadratic) and the snprintf"
  echo "writer in tests/oracle. Stages run one after the other on one core; repeated runs in one"
  echo "process reuse memory that a fresh process would first have to fault in."
  echo
  echo "| size | stage | time (s) | MB/s | vs floor | reference (s) |"
  echo "|---|---|---|---|---|---|"
  cat "$stages"
  echo
  echo "## Keep-everything mode (\`--preserve\`) end to end"
  echo
  echo "On the UV-package pair of each size (\`veltrano-gen --package\`: triangles and hexagons among"
  echo "the quads, UV file renumbered, four decimals, \`v/vt/vn\`), against the plain run on the plain"
  echo "pair of the same size above. Stages in process, wall and CPU time (both cores' sum)."
  echo
  echo "| quads | inputs | time | CPU time | peak memory | time vs plain | memory vs plain |"
  echo "|---|---|---|---|---|---|---|"
  cat "$preserve"
  echo
  echo "| size | stage | time (s) | CPU time (s) |"
  echo "|---|---|---|---|"
  cat "$preserve_stages"
} >"$out/section.md"
veltrano_replace_section docs/benchmarks.md run "$out/section.md" "Benchmarks"
echo "wrote docs/benchmarks.md" >&2
