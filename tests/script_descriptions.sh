#!/usr/bin/env bash
# Fails unless every script of scripts/ and bench/ says what it does in its own header
# comment (the lines after the shebang, or after the shellcheck line of one that is only
# sourced: at least one sentence of words), and the README links to each rather than
# describing it again.
#   tests/script_descriptions.sh [ROOT]     (default: the tree this script is in)
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
cd "$root"

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The header: the comment lines at the top, below the interpreter line; its words.
header_words() {
  awk 'NR == 1 && /^#!/ { next }
       /^# shellcheck / { next }
       /^#/ { sub(/^# ?/, ""); print; next }
       { exit }' "$1" | wc -w
}

scripts=0
for script in scripts/*.sh bench/*.sh; do
  [ -f "$script" ] || continue
  scripts=$((scripts + 1))
  [ "$(header_words "$script")" -ge 8 ] || fail "$script: no header comment saying what it does"
  grep -qF "]($script)" README.md || fail "README.md: no link to $script"
done
[ "$scripts" -gt 0 ] || fail "no scripts found under $root"
if [ "$failed" -ne 0 ]; then
  echo "$failed checks failed over $scripts scripts"
  exit 1
fi
echo "$scripts scripts, each described in its header and linked from README.md"
