#!/usr/bin/env bash
# Takes the README's screenshots of VeltranoStudio.exe under Xvfb and wine64: the window at
# rest, after a run where five faces of a 400k-quad model found no UVs (docs/studio-few.png),
# one where one face in seven did not (docs/studio-many.png), that model turned
# (docs/studio-turned.png) and a face of the list selected and framed
# (docs/studio-selected.png). The window test StudioShots.Take drives the window and writes
# BMP files of its client area; ImageMagick turns them into PNG files in docs/. Look at each
# before committing it.
#   scripts/studio-shots.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib.sh

if [ -z "${VELTRANO_SHOTS_DISPLAY:-}" ]; then
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j4 --target studio_gui_tests VeltranoStudio >/dev/null
  VELTRANO_SHOTS_DISPLAY=1 exec scripts/xvfb-run.sh "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELTRANO_SHOTS_DIR=$(echo "Z:$work" | tr / '\\') \
  scripts/wine-run.sh build-win64/bin/studio_gui_tests.exe --gtest_filter='StudioShots.*' \
  --gtest_brief=1
for shot in studio-rest studio-few studio-many studio-turned studio-selected; do
  convert "$work/$shot.bmp" -strip "docs/$shot.png"
  echo "wrote docs/$shot.png" >&2
done
