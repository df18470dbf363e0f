#!/usr/bin/env bash
# Fails when files include each other in a circle, counting a header and its source as one
# file (a.h and a.cpp are the unit a): such a circle means two files share declarations
# that belong to one of them, or to a third. Quoted includes are resolved beside the
# including file, then from the top of the tree, then from tests/ (the support headers);
# what none of those holds (generated headers, the system's) is left out.
#   tests/include_cycles.sh [ROOT]     (default: the tree this script is in)
set -euo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
cd "$root"

unit() { local f=${1#./}; echo "${f%.*}"; }

files=$(
  git ls-files --cached --others --exclude-standard '*.h' '*.cpp' '*.hpp' '*.inl' 2>/dev/null ||
    find . -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.inl'
) || true
pairs=$(
  for file in $files; do
    [ -f "$file" ] || continue
    dir=$(dirname "$file")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while read -r included; do
        for candidate in "$dir/$included" "$included" "tests/$included"; do
          if [ -f "$candidate" ]; then
            target=$(realpath --relative-to=. "$candidate")
            from=$(unit "$file")
            to=$(unit "$target")
            [ "$from" != "$to" ] && echo "$from $to"
            break
          fi
        done
      done
  done | sort -u
)

# tsort names the files of every circle it meets on stderr, one circle after another.
if loops=$(tsort <<<"$pairs" 2>&1 >/dev/null) && [ -z "$loops" ]; then
  echo "no include cycles among $(wc -l <<<"$pairs") includes from file to file"
  exit 0
fi
echo "include cycles (a header and its source count as one):"
sed -e 's/^tsort: //' -e '/input contains a loop/{s/.*/a circle through:/;b' -e '}' -e 's/^/  /' <<<"$loops"
exit 1
