#!/usr/bin/env bash
# Branch coverage of the face matchers and the walk over the mesh, on demand: builds the matchers' tests with gcc's
# --coverage (debug, in build-cov), runs them, and prints per file how many branches the
# tests took, for the keep-everything matcher and the plain one. Every branch of the
# keep-everything matcher should be taken; throw paths, assertions and branches the
# compiler adds itself are left out of the count.
# Usage: scripts/coverage.sh [GTEST_FILTER]   (default: every test of both matchers)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
VELTRANO_NO_WINE=1 scripts/setup.sh all

# Atomic counters: the matcher runs on two threads, whose plain counter updates race.
cmake -S . -B build-cov -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic" -DVELTRANO_BENCH=OFF >/dev/null
cmake --build build-cov --target transfer_tests preserve_tests topology_tests -j"$(nproc)" >/dev/null
find build-cov -name '*.gcda' -delete
build-cov/bin/transfer_tests --gtest_filter="${1:-*}" --gtest_brief=1
build-cov/bin/preserve_tests --gtest_filter="${1:-*}" --gtest_brief=1
build-cov/bin/topology_tests --gtest_filter="${1:-*}" --gtest_brief=1

matcher_files=(
  preserve/match.cpp preserve/tolerance_grid.cpp preserve/tolerance_grid.h
  preserve/face_table.cpp preserve/face_table.h preserve/spot_faces.cpp
  preserve/spot_faces.h preserve/cycle_fits.cpp preserve/cycle_fits.h preserve/split_faces.cpp
  preserve/split_index.cpp
)
topology_files=(
  topology/edge_table.cpp topology/mesh_walk.cpp topology/spots.cpp topology/similarity.cpp
  topology/follow_mesh.cpp topology/piece_tables.cpp topology/correspondence_walk.cpp
  topology/unanchored_pieces.cpp topology/neighbourhood_anchors.cpp
)
plain_files=(
  transfer/uv_merge.cpp transfer/face_candidates.cpp transfer/position_grid.cpp
  transfer/vertex_faces.cpp
)
report() {
  local title=$1 filters=() file
  shift
  for file in "$@"; do
    [ -f "$file" ] && filters+=(--filter "$root/$file")
  done
  printf '\n%s\n' "$title"
  gcovr --root "$root" "${filters[@]}" --branches --exclude-throw-branches \
    --exclude-unreachable-branches --exclude-lines-by-pattern '\s*assert\(.*' build-cov
}
report "Keep-everything matcher" "${matcher_files[@]}"
report "Walk over the mesh" "${topology_files[@]}"
report "Plain matcher" "${plain_files[@]}"
