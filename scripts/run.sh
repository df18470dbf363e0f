#!/usr/bin/env bash
# The main job: merge a sculpt OBJ and its UV-corrected twin into one OBJ.
#   scripts/run.sh                          merges the example pair in examples/
#   scripts/run.sh SCULPT.obj UV.obj OUT.obj  merges those
# Installs only what building the command-line program needs, then builds it as released
# (preset release-linux; build-release-linux/bin/veltrano-cli).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" cli
cd "$root"
cmake --preset release-linux >/dev/null
cmake --build --preset release-linux -j"$(nproc)" --target veltrano-cli >/dev/null

if [ $# -eq 0 ]; then
  mkdir -p "$root/build-release-linux/out"
  set -- "$root/examples/sculpt.obj" "$root/examples/uv.obj" "$root/build-release-linux/out/merged.obj"
fi
"$root/build-release-linux/bin/veltrano-cli" "$@"
echo "merged OBJ written to ${3}"
