# shellcheck shell=bash
# What the scripts share; sourced, never run:  . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
# The rule for root: only installing needs it. setup.sh, which every other script calls
# first, runs its installing steps as root through sudo when started by anyone else
# (veltrano_as_root); install-wine.sh, which changes the machine itself (packages,
# binfmt_misc), refuses to run as anyone but root (veltrano_require_root).

# The Debian packages among the arguments that are not installed, one a line.
veltrano_missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || echo "$package"
  done
}

# Runs a command as root: directly when we are root, else through sudo.
veltrano_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "$(basename "$0"): needs root for: $*; run it as root or install sudo" >&2
    return 1
  fi
}

# Stops the calling script unless it runs as root.
veltrano_require_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  echo "$(basename "$0"): must run as root ($*)" >&2
  exit 1
}

# The directory holding the Wine prefixes: $VELTRANO_WINE_CACHE (default
# /var/cache/veltrano, shared by everyone on the machine), or ~/.cache/veltrano for a
# user who cannot write there. Prints it, creating it.
veltrano_wine_cache() {
  local cache=${VELTRANO_WINE_CACHE:-/var/cache/veltrano}
  if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/veltrano
    mkdir -p "$cache"
  fi
  echo "$cache"
}

# Replaces the part of a Markdown file between the lines "<!-- NAME -->" and
# "<!-- /NAME -->" with the contents of FILE (markers kept), or appends it with its markers
# when there is none yet, so that scripts writing to one document leave each other's
# parts alone:  veltrano_replace_section DOC NAME FILE TITLE
# A missing DOC is started with the heading "# TITLE".
veltrano_replace_section() {
  local doc=$1 name=$2 part=$3 title=$4 tmp
  [ -f "$doc" ] || printf '# %s\n\n' "$title" >"$doc"
  tmp=$(mktemp)
  if grep -qx "<!-- $name -->" "$doc"; then
    awk -v begin="<!-- $name -->" -v end="<!-- /$name -->" -v part="$part" '
      $0 == begin { print; while ((getline line < part) > 0) print line; skip = 1; next }
      $0 == end { skip = 0 }
      !skip { print }' "$doc" >"$tmp"
  else
    { cat "$doc"; echo; echo "<!-- $name -->"; cat "$part"; echo "<!-- /$name -->"; } >"$tmp"
  fi
  cat "$tmp" >"$doc"
  rm -f "$tmp"
}
