#!/usr/bin/env bash
# Runs a command with an X display: the caller's DISPLAY when set, otherwise a private
# Xvfb on a free display number, stopped again when the command ends.
# Usage: with_display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

command -v Xvfb >/dev/null || { echo "with_display.sh: Xvfb is not installed" >&2; exit 1; }

numfile=$(mktemp)
# Xvfb picks the free display itself (-displayfd), so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" 2>/dev/null &
xvfb=$!
stop() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$numfile"
}
trap stop EXIT

for _ in $(seq 100); do
  [ -s "$numfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "with_display.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$numfile" ] || { echo "with_display.sh: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$numfile")"

status=0
"$@" || status=$?
exit "$status"
