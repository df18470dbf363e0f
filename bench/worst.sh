#!/usr/bin/env bash
# The worst cases of the face matching, each beside an ordinary model of the same size: every
# shape veltrano-gen makes for them runs through the command-line program in the mode it
# hurts (pole, one spot and flat grid in both modes, loose vertices and lattices with
# --preserve), and its time and peak memory are compared with the ordinary pair's in the same
# mode and options. The table goes into its part of docs/benchmarks.md; the goal is 3x.
# Then given tolerances below the bound above which one is refused (a quarter of the sculpt's
# typical edge): the ordinary UV-package pair of TOLERANCE_QUADS quads and the pole at a tenth
# and at a quarter of their typical edge, each against the same pair at the default tolerance.
#   bench/worst.sh [QUADS]      default: 100000
# Environment: REPS (runs per figure, default 3), LIMIT (seconds after which a run is stopped
# and counted as too slow, default 300), MEMORY (GiB of address space a run may take before
# its allocations fail, default 8: a quadratic case must not take the machine down),
# TOLERANCE_QUADS (the ordinary pair's size for the tolerance rows, default 1000000).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh
reps=${REPS:-3}
limit=${LIMIT:-300}
memory=${MEMORY:-8}
quads=${1:-100000}
tquads=${TOLERANCE_QUADS:-1000000}

VELTRANO_NO_WINE=1 scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target veltrano-cli veltrano-gen >/dev/null
gen=$root/build-bench/bin/veltrano-gen
cli=$root/build-bench/bin/veltrano-cli
VELTRANO_GEN=$gen scripts/gen-bench-data.sh "$quads" "$tquads" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
rows=$out/rows.md

# pair SHAPE FORM [GEN ARGS...]: the cached pair of a shape ("" or package form), made once;
# prints "SCULPT UV".
pair() {
  local shape=$1 form=$2 name sculpt uv
  shift 2
  if [ "$shape" = ordinary ]; then
    echo "bench/data/sculpt-${form:+$form-}$quads.obj bench/data/uv-${form:+$form-}$quads.obj"
    return
  fi
  name=$shape${1:+-$(echo "$*" | tr -c 'a-z0-9.\n' '-' | sed 's/^-*//')}${form:+-$form}-$quads
  sculpt=bench/data/worst-$name-sculpt.obj
  uv=bench/data/worst-$name-uv.obj
  if [ ! -f "$sculpt" ] || [ ! -f "$uv" ]; then
    # Beside the targets and moved into place, as gen-bench-data.sh does.
    "$gen" --quads "$quads" --shape "$shape" ${form:+--$form} "$@" "$sculpt.part" "$uv.part"
    mv -f "$uv.part" "$uv"
    mv -f "$sculpt.part" "$sculpt"
  fi
  echo "$sculpt $uv"
}

# measure SCULPT UV CLI-ARGS...: the sculpt's face count, how the runs went (ok, slow: a run
# took longer than $limit s, or exitN: the program failed, its message in $out/err), the
# median wall and CPU time of $reps runs (of one, when it took half a minute) and the peak
# memory in KB, as "faces status wall cpu peak_kb".
measure() {
  local sculpt=$1 uv=$2 times=() cpus=() peak=0 secs kb user sys code faces
  shift 2
  faces=$(grep -c '^f ' "$sculpt")
  for _ in $(seq "$reps"); do
    code=0
    (ulimit -v $(( memory * 1024 * 1024 ))
      exec /usr/bin/time -o "$out/time" -f "%e %M %U %S" timeout "$limit" "$cli" "$@" "$sculpt" \
        "$uv" "$out/out.obj" >/dev/null 2>"$out/err") || code=$?
    # A keep-everything run in which no face took UVs did all its work, then wrote nothing.
    if [ "$code" -eq 1 ] && grep -q "so nothing was written" "$out/err"; then
      code=0
    fi
    if [ "$code" -eq 124 ]; then
      echo "$faces slow - - -"
      return
    elif [ "$code" -ne 0 ]; then
      echo "$faces exit$code - - -"
      return
    fi
    read -r secs kb user sys < <(tail -n 1 "$out/time")
    times+=("$secs")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
    [ "$kb" -gt "$peak" ] && peak=$kb
    # A run of half a minute says enough on its own.
    awk -v s="$secs" 'BEGIN { exit !(s >= 30) }' && break
  done
  local middle=$(( (${#times[@]} + 1) / 2 ))
  echo "$faces ok $(printf '%s\n' "${times[@]}" | sort -n | sed -n "${middle}p")" \
    "$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "${middle}p")" "$peak"
}

# row LABEL SHAPE MODE-ARGS GEN-ARGS: one shape against the ordinary pair, both run with
# MODE-ARGS (empty: the plain mode on the plain pairs; --preserve ...: the package pairs).
declare -A ordinary
row() {
  local label=$1 shape=$2 args=$3 genargs=$4 form="" mode=plain options
  local faces status wall cpu peak ofaces ostatus owall ocpu opeak
  case $args in --preserve*) form=package mode=--preserve ;; esac
  options=${args#--preserve}
  if [ -z "${ordinary[$mode$options]:-}" ]; then
    # shellcheck disable=SC2046,SC2086
    ordinary[$mode$options]=$(measure $(pair ordinary "$form") $args)
    read -r ofaces ostatus owall ocpu opeak <<<"${ordinary[$mode$options]}"
    [ "$ostatus" = ok ] || { echo "the ordinary pair failed ($ostatus)" >&2; exit 1; }
    echo "| ordinary | $mode$options | $ofaces | $owall s | $ocpu s | $(( opeak / 1024 )) MB | | | |" \
      | tee -a "$rows" >&2
  fi
  read -r ofaces ostatus owall ocpu opeak <<<"${ordinary[$mode$options]}"
  # shellcheck disable=SC2046,SC2086
  read -r faces status wall cpu peak <<<"$(measure $(pair "$shape" "$form" $genargs) $args)"
  case $status in
  slow)
    echo "| $label | $mode$options | $faces | > $limit s | | | > $(awk -v l="$limit" -v o="$owall" \
      'BEGIN { printf "%.0f", l / (o > 0.01 ? o : 0.01) }')× | | no |" | tee -a "$rows" >&2 ;;
  exit*)
    echo "| $label | $mode$options | $faces | failed (exit code ${status#exit}, within $memory GiB: $(head -n 1 "$out/err" | tr -d '|')) | | | | | no |" \
      | tee -a "$rows" >&2 ;;
  *)
    local ratio mem met
    ratio=$(awk -v a="$wall" -v b="$owall" 'BEGIN { printf "%.2f", a / (b > 0.01 ? b : 0.01) }')
    mem=$(awk -v a="$peak" -v b="$opeak" 'BEGIN { printf "%.2f", a / b }')
    met=$(awk -v r="$ratio" -v m="$mem" 'BEGIN { print (r <= 3 && m <= 3) ? "yes" : "no" }')
    echo "| $label | $mode$options | $faces | $wall s | $cpu s | $(( peak / 1024 )) MB | $ratio× | $mem× | $met |" \
      | tee -a "$rows" >&2 ;;
  esac
}

tol10=0.0009765625 # 2^-10
row "pole" pole "" ""
row "pole" pole "--preserve" ""
row "one spot" one-spot "" ""
row "one spot" one-spot "--preserve" ""
row "flat grid" flat "" ""
row "flat grid" flat "--preserve" ""
row "loose vertices (10%)" loose "--preserve" ""
row "lattice, spacing 1" lattice "--preserve --tolerance $tol10" "--spacing 1"
row "lattice, spacing 0.1024" lattice "--preserve" "--spacing 0.1024"

# tolerance_row LABEL SCULPT UV SHARE: the pair at SHARE of its sculpt's typical edge (as the
# refusal of a far larger tolerance names it, a hundredth less for its rounding) against the
# pair at the default tolerance; both with --preserve.
tolerance_rows=$out/tolerance-rows.md
tolerance_row() {
  local label=$1 sculpt=$2 uv=$3 share=$4 edge tolerance
  local faces status wall cpu peak ofaces ostatus owall ocpu opeak
  edge=$("$cli" --preserve --tolerance 1e300 "$sculpt" "$uv" "$out/out.obj" 2>&1 >/dev/null \
    | sed -n 's/.*typical edge (the median of its faces. shortest edges or diagonals) is \([^,]*\),.*/\1/p') || true
  [ -n "$edge" ] || { echo "no typical edge for $sculpt" >&2; exit 1; }
  tolerance=$(awk -v e="$edge" -v s="$share" 'BEGIN { printf "%.3g", e * s * 0.99 }')
  read -r ofaces ostatus owall ocpu opeak <<<"$(measure "$sculpt" "$uv" --preserve)"
  [ "$ostatus" = ok ] || { echo "$label at the default tolerance failed ($ostatus)" >&2; exit 1; }
  read -r faces status wall cpu peak <<<"$(measure "$sculpt" "$uv" --preserve --tolerance "$tolerance")"
  if [ "$status" = ok ]; then
    local ratio met
    ratio=$(awk -v a="$wall" -v b="$owall" 'BEGIN { printf "%.2f", a / (b > 0.01 ? b : 0.01) }')
    met=$(awk -v r="$ratio" 'BEGIN { print r <= 3 ? "yes" : "no" }')
    echo "| $label | $faces | $edge | $tolerance ($share) | $wall s | $cpu s | $(( peak / 1024 )) MB | $owall s | $ratio× | $met |" \
      | tee -a "$tolerance_rows" >&2
  else
    echo "| $label | $faces | $edge | $tolerance ($share) | $status | | | $owall s | | no |" \
      | tee -a "$tolerance_rows" >&2
  fi
}
for share in 0.1 0.25; do
  tolerance_row "ordinary, $tquads quads" "bench/data/sculpt-package-$tquads.obj" \
    "bench/data/uv-package-$tquads.obj" "$share"
done
for share in 0.1 0.25; do
  # shellcheck disable=SC2046
  tolerance_row "pole, $quads quads" $(pair pole package) "$share"
done

{
  echo "Made by \`bench/worst.sh $quads\` on $(date -u +%Y-%m-%d): $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs),"
  echo "$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) at the end; page cache warm; median of $reps runs (one where it took over 30 s), a run stopped after $limit s."
  echo
  echo "Each shape (\`veltrano-gen --shape\`, in the plain form for the plain mode and the UV-package"
  echo "form for \`--preserve\`) against the ordinary pair of the same size in the same mode and"
  echo "options; the goal is at most 3× its time and its peak memory. Pole: the quads around one"
  echo "vertex, each written from it. One spot: the ordinary faces with every vertex at the origin."
  echo "Loose: the ordinary model and one unused vertex at the origin for every ten. Lattices: the"
  echo "ordinary faces on a cube with its vertices 1 unit apart (at the tolerance 2^-10) and 0.1024"
  echo "apart (at the default tolerance). Flat grid: a square grid with every z the same."
  echo
  echo "| shape | mode, options | faces | time | CPU time | peak memory | time vs ordinary | memory vs ordinary | within 3× |"
  echo "|---|---|---|---|---|---|---|---|---|"
  cat "$rows"
  echo
  echo "Given tolerances up to the bound above which one is refused, a quarter of the sculpt's"
  echo "typical edge (the median of its faces' shortest edges or short diagonals): each pair in the UV-package form with"
  echo "\`--preserve\` at a tenth and at a quarter of that edge, against the same pair at the default"
  echo "tolerance (0.0001); the goal is 3×."
  echo
  echo "| pair | faces | typical edge | tolerance (share of the edge) | time | CPU time | peak memory | time at the default | time vs default | within 3× |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  cat "$tolerance_rows"
} >"$out/section.md"
veltrano_replace_section docs/benchmarks.md worst "$out/section.md" "Benchmarks"
echo "wrote docs/benchmarks.md" >&2
