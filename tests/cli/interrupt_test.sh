#!/usr/bin/env bash
# Ctrl+C, kill and a closed terminal while a conversion runs: the run ends with 128 + the
# signal's number and leaves nothing beside its output, which is as it was (or whole,
# when the signal came after it was put in place). Signals are sent at random moments
# over a run's whole length, in both modes, onto a generated pair large enough that many
# land while the output is being written. Under Wine (COMMAND ends in .exe, GENERATOR
# runs through it too) SIGINT reaches the program as the console's Ctrl+C; the others are
# Wine's own affair, so only SIGINT is sent there.
#   interrupt_test.sh DATA_DIR GENERATOR COMMAND...
set -uo pipefail
gen=$(realpath "$2")
set -- "$1" "${@:3}"
. "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh" "$@"
windows=0
case "${cli[${#cli[@]}-1]}" in *.exe) windows=1 ;; esac
gen_cmd=("$gen")
signals=(INT TERM HUP)
if [ "$windows" = 1 ]; then
  gen_cmd=("${cli[@]:0:${#cli[@]}-1}" "$gen")
  signals=(INT)
  # The Windows process shows its Windows name; a 32-bit one runs inside qemu-i386,
  # whose command line it keeps (the PE header's machine field tells which).
  exe=${cli[${#cli[@]}-1]}
  pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  program_pattern='^[A-Z]:.*veltrano-cli.exe'
  [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')" = 014c ] && program_pattern='qemu-i386 .*veltrano-cli.exe'
fi

# The process to signal for the run started last: the program itself, which under Wine
# is the Windows process (told by the output's name in its command line) once it is up.
program_pid() {
  local launcher=$1 out=$2 pid
  if [ "$windows" = 0 ]; then echo "$launcher"; return; fi
  for _ in $(seq 1 500); do
    pid=$(pgrep -f "$program_pattern.* $out\$" | head -1)
    if [ -n "$pid" ]; then echo "$pid"; return; fi
    kill -0 "$launcher" 2>/dev/null || break
    sleep 0.01
  done
  echo "$launcher"
}

"${gen_cmd[@]}" --quads 300000 --seed 3 sculpt.obj uv.obj || { fail "generating the pair"; cli_summary; exit 1; }
# A background job of a script ignores SIGINT unless it runs under job control.
set -m
declare -A number=([INT]=2 [HUP]=1 [TERM]=15)
runs=0
stopped=0
for mode in "" --preserve; do
  # shellcheck disable=SC2086
  "${cli[@]}" $mode sculpt.obj uv.obj whole.obj >/dev/null 2>&1 || fail "uninterrupted run ($mode)"
  # shellcheck disable=SC2086
  "${cli[@]}" $mode sculpt.obj uv.obj "timed-$$.obj" >/dev/null 2>&1 &
  pid=$(program_pid $! "timed-$$.obj")
  start=$(date +%s%N)
  wait
  # Microseconds a run takes; the signals land anywhere within that and a little beyond.
  span=$((($(date +%s%N) - start) / 1000 * 6 / 5 + 1))
  for round in 1 2 3 4 5 6 7 8; do
    for sig in "${signals[@]}"; do
      mkdir -p "out-$round-$sig" && cd "out-$round-$sig" || exit 1
      # A name no other run on this machine uses: under Wine the process is found by it.
      out="out-$$-$round-$sig.obj"
      echo old >"$out"
      # shellcheck disable=SC2086
      "${cli[@]}" $mode ../sculpt.obj ../uv.obj "$out" >/dev/null 2>&1 &
      launcher=$!
      pid=$(program_pid $launcher "$out")
      delay=$(( (RANDOM * 32768 + RANDOM) % span ))
      sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
      kill -s "$sig" "$pid" 2>/dev/null
      wait "$launcher" 2>/dev/null
      code=$?
      runs=$((runs + 1))
      [ "$code" -eq 0 ] || stopped=$((stopped + 1))
      what="SIG$sig in run $round ($mode)"
      if [ "$code" -ne $((128 + number[$sig])) ] && [ "$code" -ne 0 ]; then fail "$what: exit $code"
      elif [ "$(ls)" != "$out" ]; then fail "$what: left beside the output: $(ls | grep -vxF "$out")"
      elif [ "$(head -c 4 "$out")" != "old" ] && ! cmp -s "$out" ../whole.obj; then
        fail "$what: the output is neither as it was nor whole"
      else pass; fi
      cd .. && rm -rf "out-$round-$sig"
    done
  done
done
echo "$stopped of $runs runs ended by the signal"
# Some must have been, or the test tested nothing.
if [ "$stopped" -gt 0 ]; then pass; else fail "no run was ended by its signal"; fi
cli_summary
