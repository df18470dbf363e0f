#!/usr/bin/env bash
# Makes this machine able to run our 32-bit Windows test programs (PE32, i686) under Wine.
#
# Why it is not just "apt-get install wine": the kernel of our machines cannot execute
# 32-bit x86 code at all -- a 32-bit ELF fails with "Exec format error", and even a
# 64-bit process cannot switch to a 32-bit code segment (the far jump faults), so neither
# Wine's classic 32-bit loader nor the newer WoW64 mode can run natively. What does work
# is emulating the 32-bit side: Debian's 32-bit Wine (wine32:i386 with its preloader) runs
# under qemu-i386 user-mode emulation, registered with binfmt_misc so that every 32-bit
# Wine process (including the ones Wine starts itself) goes through it; the wineserver
# stays a native 64-bit program. See docs/wine.md.
#
# Idempotent: a second run only checks and returns within a second or two. Needs root.
# Environment: VELTRANO_WINE_CACHE (default /var/cache/veltrano) holds the Wine prefix.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"
binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_name=veltrano-i386
qemu=/usr/bin/qemu-i386
packages=(
  wine wine64 wine32:i386 libwine:i386 wine32-preloader:i386
  # X11 bits Wine's 32-bit display driver loads when a GUI program runs under Xvfb.
  libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxinerama1:i386
  libxcomposite1:i386
  xvfb xauth x11-utils imagemagick
)

fail() { echo "install-wine.sh: $*" >&2; exit 1; }
veltrano_require_root "it installs packages and registers binfmt_misc; scripts/setup.sh runs it through sudo"
command -v apt-get >/dev/null || fail "needs a Debian system (apt-get not found)"

# 1. Packages, only when something is missing.
mapfile -t missing < <(veltrano_missing_packages "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-wine.sh: installing ${#missing[@]} packages (${missing[*]})"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || fail "apt-get update failed"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/install-wine.apt.log 2>&1 \
    || { tail -20 /tmp/install-wine.apt.log >&2; fail "apt-get install failed (log: /tmp/install-wine.apt.log)"; }
fi

# qemu-i386 from bookworm-backports (10.x): bookworm's own 7.2 deadlocks or crashes now
# and then in a multi-threaded guest -- every Wine process is one -- which hung the
# common file dialog in about one run in three and many processes at exit. Backports are
# only ever installed when asked for by name, so nothing else on the machine changes.
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
if [ -z "$qemu_version" ] || dpkg --compare-versions "$qemu_version" lt 1:9.1; then
  echo "install-wine.sh: installing qemu-user from bookworm-backports"
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo 'deb http://deb.debian.org/debian bookworm-backports main' \
      >/etc/apt/sources.list.d/veltrano-bookworm-backports.list
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || fail "apt-get update failed"
  apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user \
    >/tmp/install-wine.apt.log 2>&1 \
    || { tail -20 /tmp/install-wine.apt.log >&2; fail "installing qemu-user from backports failed"; }
fi
[ -x /usr/lib/wine/wine ] && [ -x /usr/lib/wine/wine-preloader ] && [ -x "$qemu" ] \
  || fail "Wine's 32-bit loader or qemu-i386 is missing after installation"

# 2. binfmt_misc: 32-bit x86 ELF programs run through qemu-i386. The F flag makes the
# kernel open the interpreter now, so the entry keeps working inside chroots and
# containers. Not persistent across reboots: rerun this script (wine-run.sh says so).
if [ ! -e "$binfmt_dir/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null \
    || fail "cannot mount binfmt_misc on $binfmt_dir"
fi
# An entry from an earlier version of this script may name another interpreter.
if [ -e "$binfmt_dir/$binfmt_name" ] && ! grep -qx "interpreter $qemu" "$binfmt_dir/$binfmt_name"; then
  echo -1 >"$binfmt_dir/$binfmt_name"
fi
if [ ! -e "$binfmt_dir/$binfmt_name" ]; then
  printf '%s' ":$binfmt_name:M::"'\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'":"'\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'":$qemu:F" \
    >"$binfmt_dir/register" 2>/dev/null \
    || fail "cannot register qemu-i386 with binfmt_misc (another handler for i386 ELF may exist: ls $binfmt_dir)"
fi
grep -qx enabled "$binfmt_dir/$binfmt_name" || echo 1 >"$binfmt_dir/$binfmt_name"
/usr/lib/wine/wine --version >/dev/null 2>&1 \
  || fail "the 32-bit Wine loader does not start even through qemu-i386"

# 3. The Wine prefixes, created once (about a minute under emulation) so tests don't pay
# for it: one for console programs, and a copy for GUI programs under scripts/xvfb-run.sh.
unset WINEPREFIX
"$here/wine-run.sh" --init-only || fail "creating the Wine prefix failed"
cache=$(veltrano_wine_cache)
if [ ! -f "$cache/wineprefix-x11/.veltrano-ready" ]; then
  WINEPREFIX=$cache/wineprefix WINEDEBUG=-all wineserver -w 2>/dev/null || true
  rm -rf "$cache/wineprefix-x11"
  cp -a "$cache/wineprefix" "$cache/wineprefix-x11"
fi
