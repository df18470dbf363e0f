#!/usr/bin/env bash
# What --preview adds to a conversion: the command-line program with and without it
# (runs alternating, so that both see the same machine), and the preview's stages in
# process, with the window's redraw of the model turned in a 1200x560 picture, written as
# tables into their part of docs/benchmarks.md.
#   bench/preview.sh [QUADS...]      default: 100000 1000000 4000000
# Environment: REPS (runs per figure, default 5).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
reps=${REPS:-5}
[ $# -gt 0 ] || set -- 100000 1000000 4000000

VELTRANO_NO_WINE=1 scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen veltrano-preview-stages >/dev/null
VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$@" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -n | sed -n "$(( (reps + 1) / 2 ))p"; }
seconds() { { /usr/bin/time -f "%e" "$@" >/dev/null; } 2>&1 | tail -n 1; }

cli=$out/cli.md
stages=$out/stages.md
for quads in "$@"; do
  sculpt=bench/data/sculpt-$quads.obj
  uv=bench/data/uv-$quads.obj
  echo "== $quads quads" >&2
  build-bench/bin/veltrano-cli --preview "$out/p.png" "$sculpt" "$uv" "$out/m.obj" >/dev/null
  plain=()
  with=()
  for _ in $(seq "$reps"); do
    plain+=("$(seconds build-bench/bin/veltrano-cli "$sculpt" "$uv" "$out/m.obj")")
    with+=("$(seconds build-bench/bin/veltrano-cli --preview "$out/p.png" "$sculpt" "$uv" "$out/m.obj")")
  done
  a=$(printf '%s\n' "${plain[@]}" | median)
  b=$(printf '%s\n' "${with[@]}" | median)
  echo "| $quads | $a s | $b s | $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b - a }') s |" | tee -a "$cli" >&2
  build-bench/bin/veltrano-preview-stages --reps "$reps" --view 1200x560 "$sculpt" "$uv" "$out/m.obj" "$out/p.png" \
    | tee -a "$stages" >&2
done

{
  echo "Made by \`bench/preview.sh $*\` on $(date -u +%Y-%m-%d), median of $reps runs, load average $(cut -d' ' -f1 /proc/loadavg)."
  echo
  echo "| quads | without --preview | with --preview | added |"
  echo "|---|---|---|---|"
  cat "$cli"
  echo
  echo "| size | stage | time (s) | CPU time, all threads (s) |"
  echo "|---|---|---|---|"
  cat "$stages"
} >"$out/section.md"
veltrano_replace_section docs/benchmarks.md preview "$out/section.md" "Benchmarks"
echo "wrote docs/benchmarks.md" >&2
