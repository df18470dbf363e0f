#!/usr/bin/env bash
# Runs a command with an X display: the caller's DISPLAY when set, otherwise a private
# Xvfb on a free display number (scripts/xvfb-run.sh, which also keeps Wine's server of
# one display from serving another), stopped again when the command ends.
# Usage: with_display.sh COMMAND [ARGS...]
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/xvfb-run.sh" "$@"
