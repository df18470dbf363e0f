#!/usr/bin/env bash
# The keep-everything mode's bound: whole runs of `--preserve` on the UV-package pair
# (triangles and hexagons among the quads, the UV file renumbered, `v/vt/vn` corners)
# alternating with the plain mode on the ordinary pair of the same size, since the
# machine's speed drifts more between minutes than between two neighbouring runs. Prints
# each round, then the medians and the median of the rounds' ratios (the bound: 1.5x).
#   bench/bound.sh [QUADS [ROUNDS]]      default: 1000000 15
# Environment: CLI (the program to time, default the bench build's), OUT (the folder the
# outputs go to, default a new one under the system's temporary folder).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
quads=${1:-1000000}
rounds=${2:-15}
cli=${CLI:-$root/build-bench/bin/veltrano-cli}

if [ -z "${CLI:-}" ]; then
  VELTRANO_NO_WINE=1 scripts/setup.sh
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen >/dev/null
fi
VELTRANO_GEN=$root/build-bench/bin/veltrano-gen scripts/gen-bench-data.sh "$quads" >/dev/null

out=${OUT:-}
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
plain=(bench/data/sculpt-"$quads".obj bench/data/uv-"$quads".obj "$out/plain.obj")
package=(--preserve bench/data/sculpt-package-"$quads".obj bench/data/uv-package-"$quads".obj
  "$out/preserved.obj")

# run ARGS...: "wall cpu peak_kb" of one run.
run() {
  { /usr/bin/time -f "%e %U %S %M" "$cli" "$@" >/dev/null; } 2>&1 | tail -n 1 \
    | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run "${plain[@]}" >/dev/null
run "${package[@]}" >/dev/null
rows=$out/rounds.txt
: >"$rows"
echo "round  plain wall cpu peak_kb  package wall cpu peak_kb  ratio wall cpu"
for round in $(seq "$rounds"); do
  read -r pw pc pm < <(run "${plain[@]}")
  read -r kw kc km < <(run "${package[@]}")
  echo "$pw $pc $pm $kw $kc $km" >>"$rows"
  awk -v r="$round" -v pw="$pw" -v pc="$pc" -v pm="$pm" -v kw="$kw" -v kc="$kc" -v km="$km" \
    'BEGIN { printf "%5d  %5.2f %5.2f %8d  %5.2f %5.2f %8d  %5.2f %5.2f\n", r, pw, pc, pm, kw, kc, km, kw / pw, kc / pc }'
done
col() { awk -v c="$1" '{ print $c }' "$rows" | median; }
ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$rows" | median; }
echo "medians: plain $(col 1) s wall, $(col 2) s CPU, $(col 3) KB;" \
  "package $(col 4) s wall, $(col 5) s CPU, $(col 6) KB"
echo "ratio of medians: wall $(awk -v a="$(col 4)" -v b="$(col 1)" 'BEGIN { printf "%.2f", a / b }')," \
  "CPU $(awk -v a="$(col 5)" -v b="$(col 2)" 'BEGIN { printf "%.2f", a / b }')," \
  "memory $(awk -v a="$(col 6)" -v b="$(col 3)" 'BEGIN { printf "%.2f", a / b }')"
echo "median of the rounds' ratios: wall $(ratio 4 1), CPU $(ratio 5 2)"
