# What the command-line test scripts share, sourced as their first step:
#   . cli_lib.sh DATA_DIR COMMAND...
# Sets $data and the command in ${cli[@]}, moves into a scratch folder removed on exit, and
# gives the run and check helpers. The script ends with cli_summary.
data=$(cd "$1" && pwd)
shift
cli=()
for part in "$@"; do
  # The tests change directory; files named relative to the caller must still be found.
  if [ -e "$part" ]; then part=$(realpath "$part"); fi
  cli+=("$part")
done
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }

# Runs the program; leaves its exit code in $code, stdout in out.txt, stderr in err.txt
# (carriage returns of the Windows console removed).
run() {
  "${cli[@]}" "$@" >out.raw 2>err.raw
  code=$?
  tr -d '\r' <out.raw >out.txt
  tr -d '\r' <err.raw >err.txt
}

expect_code() {
  local want=$1 what=$2
  if [ "$code" -ne "$want" ]; then
    fail "$what: exit code $code, expected $want"; sed 's/^/  /' err.txt; return 1
  fi
  return 0
}

expect_text() {
  local file=$1 text=$2 what=$3
  if ! grep -qF -- "$text" "$file"; then
    fail "$what: '$text' not in $file:"; sed 's/^/  /' "$file"; return 1
  fi
  return 0
}

cli_summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
