#!/usr/bin/env bash
# The picture of one huge polygon: a sculpt of a single face of N corners (a wobbly disc,
# with no symmetry a match could confuse) and its UV twin, through the keep-everything mode
# with and without --preview, at the default size and at 8192x8192 (runs alternating, so
# that both see the same machine), written as a table into its part of docs/benchmarks.md.
#   bench/huge_face.sh [CORNERS...]      default: 4 50000 200000 1000000 (4: a quad, filled
# as every quad is, for the cost of the picture itself)
# Environment: REPS (runs per figure, default 5).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
reps=${REPS:-5}
[ $# -gt 0 ] || set -- 4 50000 200000 1000000

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target veltrano-cli >/dev/null
cli=build-bench/bin/veltrano-cli

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -n | sed -n "$(( (reps + 1) / 2 ))p"; }
seconds() { { /usr/bin/time -f "%e" "$@" >/dev/null; } 2>&1 | tail -n 1; }

# One face around a disc of radius about 1000, so that its corners lie far apart against
# the matching tolerance.
make_face() {
  awk -v n="$1" -v s="$2" -v u="$3" 'BEGIN {
    pi = atan2(0, -1)
    for (i = 0; i < n; i++) {
      a = 2 * pi * i / n
      r = 1000 * (1 + 0.05 * sin(3 * a) + 0.03 * cos(5 * a))
      x = r * cos(a); y = r * sin(a)
      printf "v %.4f %.4f 0\n", x, y > s
      printf "v %.4f %.4f 0\n", x, y > u
      printf "vt %.7f %.7f\n", 0.5 + 0.00045 * x, 0.5 + 0.00045 * y > u
    }
    printf "f" > s; printf "f" > u
    for (i = 1; i <= n; i++) { printf " %d", i > s; printf " %d/%d", i, i > u }
    print "" > s; print "" > u
  }'
}

rows=$out/rows.md
for corners in "$@"; do
  make_face "$corners" "$out/s.obj" "$out/u.obj"
  "$cli" --preserve "$out/s.obj" "$out/u.obj" "$out/m.obj" | grep -q ', 1 of them with UVs' \
    || { echo "the face of $corners corners found no UVs" >&2; exit 1; }
  for size in 1536x512 8192x8192; do
    echo "== $corners corners, $size" >&2
    plain=()
    with=()
    for _ in $(seq "$reps"); do
      plain+=("$(seconds "$cli" --preserve "$out/s.obj" "$out/u.obj" "$out/m.obj")")
      with+=("$(seconds "$cli" --preserve --preview-size "$size" --preview "$out/p.png" \
        "$out/s.obj" "$out/u.obj" "$out/m.obj")")
    done
    a=$(printf '%s\n' "${plain[@]}" | median)
    b=$(printf '%s\n' "${with[@]}" | median)
    echo "| $corners | $size | $a s | $b s |" | tee -a "$rows" >&2
  done
done

{
  echo "Made by \`bench/huge_face.sh $*\` on $(date -u +%Y-%m-%d), median of $reps runs, load average $(cut -d' ' -f1 /proc/loadavg)."
  echo
  echo "| corners of the one face | picture size | without --preview | with --preview |"
  echo "|---|---|---|---|"
  cat "$rows"
} >"$out/section.md"
veltrano_replace_section docs/benchmarks.md preview-huge-face "$out/section.md" "Benchmarks"
echo "wrote docs/benchmarks.md" >&2
