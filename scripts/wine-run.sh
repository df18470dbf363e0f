#!/usr/bin/env bash
# Runs a Windows program under Wine with its arguments, from the current directory, and
# exits with the program's exit code; stdout and stderr pass through. Used as CMake's
# cross-compiling emulator (so CTest runs "wine-run.sh prog.exe args") and by the scripts.
#
# 32-bit programs run through Debian's 32-bit Wine under qemu-i386 user-mode emulation,
# which scripts/install-wine.sh sets up (see docs/wine.md for why). The Wine prefix is
# private and quiet: it never touches the user's own ~/.wine, is created once with
# wineboot and then reused. Drive Z: is the host's /, so Z:/path names reach host files.
#
#   scripts/wine-run.sh prog.exe [args...]
#   scripts/wine-run.sh --init-only        create the prefix and exit
#
# Environment: WINEPREFIX (default: $VELTRANO_WINE_CACHE/wineprefix, VELTRANO_WINE_CACHE
# defaulting to /var/cache/veltrano, or ~/.cache/veltrano when that isn't writable),
# WINEDEBUG (default -all), DISPLAY (unset: programs run without a display; GUI programs
# need scripts/xvfb-run.sh).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ -e /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/veltrano-i386 ] \
   && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "wine-run.sh: 32-bit programs can't run here; run scripts/install-wine.sh as root first" >&2
  exit 127
fi
command -v wine >/dev/null || {
  echo "wine-run.sh: wine is not installed; run scripts/install-wine.sh as root first" >&2
  exit 127
}

[ -n "${WINEPREFIX:-}" ] || WINEPREFIX=$(veltrano_wine_cache)/wineprefix
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers, no dialogs asking for them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

init_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once (ctest -j): one creates the prefix, the others wait.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.veltrano-ready" ]; then
    rm -rf "$WINEPREFIX"
    # The display is irrelevant for creating the prefix and only slows it down.
    env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init >/dev/null 2>&1 || true
    # A crashing test must fail, not wait in a debugger or a crash dialog.
    # (winedbg can't debug anything under qemu, it just hangs.) Both registry views.
    for view in 32 64; do
      env -u DISPLAY wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /f /reg:$view >/dev/null 2>&1 || true
    done
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrash /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1 || true
    wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run.sh: wineboot failed in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.veltrano-ready"
  fi
  flock -u 9
  exec 9>&-
}

[ -f "$WINEPREFIX/.veltrano-ready" ] || init_prefix
[ "${1:-}" = --init-only ] && exit 0
[ $# -gt 0 ] || { echo "usage: wine-run.sh prog.exe [args...]" >&2; exit 2; }

exec wine "$@"
