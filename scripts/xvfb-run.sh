#!/usr/bin/env bash
# Runs a command with an X display of its own (Xvfb, 1280x1024, 24-bit) and exits with the
# command's exit code; the X server stops afterwards. For Wine GUI programs:
#
#   scripts/xvfb-run.sh scripts/wine-run.sh Veltrano.exe
#   scripts/xvfb-run.sh ctest -L gui            (one display for a whole test run)
#
# Inside the command, DISPLAY is set, and "import -window root shot.png" takes a screenshot.
#
# Wine keeps one wineserver (with its desktop process) per prefix, bound to the display
# that was current when it started. So GUI programs get their own prefix by default
# (wineprefix-x11 beside the console one, created on first use), and this script waits
# for that prefix's wineserver from an earlier display to finish before starting.
# Environment: XVFB_SCREEN (default 1280x1024x24), WINEPREFIX (to share one prefix on purpose).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"
command -v Xvfb >/dev/null || { echo "xvfb-run.sh: Xvfb is missing; run scripts/install-wine.sh" >&2; exit 127; }
[ $# -gt 0 ] || { echo "usage: xvfb-run.sh command [args...]" >&2; exit 2; }

if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(veltrano_wine_cache)/wineprefix-x11
  export WINEPREFIX
fi
if command -v wineserver >/dev/null && [ -d "$WINEPREFIX" ]; then
  WINEDEBUG=-all wineserver -w 2>/dev/null || true
fi

# Pick a free display number; Xvfb's -displayfd would also do, but this stays readable.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -ac >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  # Wine's processes on this display go first, then the X server we started.
  if command -v wineserver >/dev/null && [ -d "$WINEPREFIX" ]; then
    WINEDEBUG=-all wineserver -k 2>/dev/null || true
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "xvfb-run.sh: Xvfb failed to start on :$n" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$n"
unset WAYLAND_DISPLAY

set +e
"$@"
rc=$?
set -e
exit $rc
