#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang-14) and runs each for a while.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 15 s, all targets)
# A target with a dictionary (tests/fuzz/TARGET.dict) is given it.
# New inputs go to build-fuzz/corpus/TARGET (seeded from tests/fuzz/corpus/TARGET, which
# stays untouched); a crashing input is kept in build-fuzz/artifacts/TARGET/ and fails
# the script. Turn each one into a case of the ordinary tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-15}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(reader matcher printer scanner poly_reader preserve poly_matcher); fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null

status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  # A target's dictionary of the tokens its inputs are made of, where it has one.
  dict=()
  if [ -f "tests/fuzz/$target.dict" ]; then dict=(-dict="tests/fuzz/$target.dict"); fi
  printf '\n-- fuzz_%s for %s s\n' "$target" "$seconds"
  if ! "build-fuzz/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/corpus/$target" 2>build-fuzz/fuzz_$target.log; then
    status=1
    tail -n 40 "build-fuzz/fuzz_$target.log"
    echo "fuzz_$target: FAILED, input kept in $artifacts/"
    continue
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|Done |stat::number_of_executed_units|stat::peak_rss_mb)' \
    "build-fuzz/fuzz_$target.log" || true
done
exit $status
