#!/usr/bin/env bash
# Following the mesh (--topology) against the keep-everything mode on the unmoved pair: for
# each moved sculpt veltrano-gen makes (--move whole: scaled, turned and offset; nudge: every
# vertex moved a little, so that nothing matches; half: half of it sculpted further), whole
# runs of `--preserve --topology MOVED UV` alternate with `--preserve SCULPT UV` on the unmoved
# pair of the same shape and size, since the machine's speed drifts more between minutes than
# between two neighbouring runs. Prints each case's medians, the median of the rounds' ratios
# (the bounds: 1.5x with every vertex moved, 1.3x with half of the model) and the cost per
# face, so that sizes side by side show whether it stays near-linear.
#   bench/topology.sh [QUADS [ROUNDS [SHAPE [CLI-ARGS...]]]]   default: 1000000 9 ordinary
# SHAPE is one of veltrano-gen's (pole, one-spot, lattice, flat, ...); CLI-ARGS go to both
# sides (e.g. --tolerance 0.0008). Environment: CLI (the program to time, default the bench
# build's), OUT (the folder the outputs go to, default a new one under the system's
# temporary folder), MOVES (the moves to time, default "whole nudge half"), GEN (more
# options for veltrano-gen, e.g. "--spacing 0.1024" for a lattice).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
quads=${1:-1000000}
rounds=${2:-9}
shape=${3:-ordinary}
shift $(( $# < 3 ? $# : 3 ))
extra=("$@")
cli=${CLI:-$root/build-bench/bin/veltrano-cli}
gen=$root/build-bench/bin/veltrano-gen
moves=${MOVES:-whole nudge half}

if [ -z "${CLI:-}" ]; then
  VELTRANO_NO_WINE=1 scripts/setup.sh
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen >/dev/null
fi

out=${OUT:-}
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p bench/data

# pair MOVE: the cached pair of the shape with its sculpt moved ("none": unmoved), made once;
# prints "SCULPT UV". Every move shares the unmoved pair's UV file.
pair() {
  local move=$1 name=$shape${GEN:+$(echo "$GEN" | tr -c 'a-z0-9.\n' '-')}-$quads sculpt uv
  uv=bench/data/topology-$name-uv.obj
  sculpt=bench/data/topology-$name-$move-sculpt.obj
  if [ ! -f "$sculpt" ] || [ ! -f "$uv" ]; then
    local args=(--quads "$quads" --seed 1)
    [ "$shape" = ordinary ] || args+=(--shape "$shape")
    # shellcheck disable=SC2206
    [ -z "${GEN:-}" ] || args+=($GEN)
    [ "$move" = none ] || args+=(--move "$move")
    # Beside the targets and moved into place, as gen-bench-data.sh does.
    if [ -f "$uv" ]; then
      "$gen" "${args[@]}" "$sculpt.part" "$out/uv.part"
      cmp -s "$out/uv.part" "$uv" || { echo "$uv is not the one $gen writes" >&2; exit 1; }
      rm -f "$out/uv.part"
    else
      "$gen" "${args[@]}" "$sculpt.part" "$uv.part"
      mv -f "$uv.part" "$uv"
    fi
    mv -f "$sculpt.part" "$sculpt"
  fi
  echo "$sculpt $uv"
}

# run ARGS...: "wall cpu peak_kb exit" of one run; a run that matched nothing writes nothing
# and ends with 1 after doing all its work, which is what is timed then.
run() {
  local code=0
  /usr/bin/time -o "$out/time" -f "%e %U %S %M" "$cli" "$@" >"$out/said" 2>&1 || code=$?
  tail -n 1 "$out/time" | awk -v c="$code" '{ printf "%s %.2f %s %s\n", $1, $2 + $3, $4, c }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

read -r base_sculpt base_uv <<<"$(pair none)"
faces=$(grep -c '^f ' "$base_sculpt")
echo "$shape${GEN:+ ($GEN)}, $quads quads ($faces faces), ${extra[*]:-default tolerance}; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| sculpt | found | time | CPU time | peak memory | ns per face | time vs --preserve | CPU vs --preserve | memory vs --preserve |"
echo "|---|---|---|---|---|---|---|---|---|"
for move in none $moves; do
  read -r sculpt uv <<<"$(pair "$move")"
  base=(--preserve "${extra[@]}" "$base_sculpt" "$base_uv" "$out/base.obj")
  follow=(--preserve --topology "${extra[@]}" "$sculpt" "$uv" "$out/follow.obj")
  run "${base[@]}" >/dev/null
  run "${follow[@]}" >/dev/null
  found=$(sed -n 's/.*; \([0-9]* matched by position, [0-9]* under the transform, [0-9]* through the mesh\).*/\1/p' "$out/said")
  if [ -z "$found" ]; then
    if grep -q "so nothing was written" "$out/said"; then
      found="nothing (exit 1)"
    else
      found=$(head -c 80 "$out/said" | tr -d '|\n')
    fi
  fi
  rows=$out/rounds-$move.txt
  : >"$rows"
  for _ in $(seq "$rounds"); do
    read -r bw bc bm _ < <(run "${base[@]}")
    read -r fw fc fm _ < <(run "${follow[@]}")
    echo "$bw $bc $bm $fw $fc $fm" >>"$rows"
  done
  col() { awk -v c="$1" '{ print $c }' "$rows" | median; }
  ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$rows" | median; }
  printf '| %s | %s | %s s | %s s | %d MB | %.0f | %.2f× | %.2f× | %.2f× |\n' "$move" "$found" \
    "$(col 4)" "$(col 5)" "$(( $(col 6) / 1024 ))" \
    "$(awk -v w="$(col 4)" -v f="$faces" 'BEGIN { print w * 1e9 / f }')" \
    "$(ratio 4 1)" "$(ratio 5 2)" "$(ratio 6 3)"
done
echo "(--preserve on the unmoved pair: $(awk '{ print $1 }' "$out"/rounds-none.txt | median) s, $(( $(awk '{ print $3 }' "$out"/rounds-none.txt | median) / 1024 )) MB; medians of $rounds rounds, ratios the median of the rounds' own)"
