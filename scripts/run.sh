#!/usr/bin/env bash
# The main job: merge a sculpt OBJ and its UV-corrected twin into one OBJ.
#   scripts/run.sh                          merges the example pair in examples/
#   scripts/run.sh SCULPT.obj UV.obj OUT.obj  merges those
# Installs what it needs and builds the native program first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VELTRANO_NO_WINE=1 "$root/scripts/setup.sh"
cd "$root"
cmake --preset native >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target veltrano-cli >/dev/null

if [ $# -eq 0 ]; then
  mkdir -p "$root/build/out"
  set -- "$root/examples/sculpt.obj" "$root/examples/uv.obj" "$root/build/out/merged.obj"
fi
"$root/build/bin/veltrano-cli" "$@"
echo "merged OBJ written to ${3}"
