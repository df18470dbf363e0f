#!/usr/bin/env bash
# Generates the benchmark pairs (sculpt and UV source) at 100k, 1M, 2M and 4M quads under
# bench/data/, which git ignores, each also in the UV-package form for --preserve
# (sculpt-package-N.obj, uv-package-N.obj). Existing files are kept: the generator is deterministic,
# so a pair once written never changes. Pass sizes to make only those (e.g. 100000);
# --plain skips the UV-package form, for sizes only the plain mode is measured at.
#   scripts/gen-bench-data.sh [--plain] [QUADS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gen=${VELTRANO_GEN:-$root/build/bin/veltrano-gen}
data=$root/bench/data
seed=1
forms=("" package)
if [ "${1:-}" = --plain ]; then
  forms=("")
  shift
fi

if [ ! -x "$gen" ]; then
  cmake --preset native >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target veltrano-gen >/dev/null
fi

[ $# -gt 0 ] || set -- 100000 1000000 2000000 4000000
mkdir -p "$data"
for quads in "$@"; do
  for form in "${forms[@]}"; do
    sculpt=$data/sculpt-${form:+$form-}$quads.obj
    uv=$data/uv-${form:+$form-}$quads.obj
    if [ -f "$sculpt" ] && [ -f "$uv" ]; then
      continue
    fi
    # Written beside the targets and moved into place, so that an interrupted run never
    # leaves a half-written pair that later runs would take for a cached one.
    "$gen" --quads "$quads" --seed "$seed" ${form:+--$form} "$sculpt.part" "$uv.part"
    mv -f "$uv.part" "$uv"
    mv -f "$sculpt.part" "$sculpt"
    echo "generated $sculpt and $uv"
  done
done
