#!/usr/bin/env bash
# End-to-end tests of the command-line program: golden output bytes and the exit-code
# contract. Usage: cli_test.sh DATA_DIR COMMAND... (COMMAND runs veltrano-cli, e.g. the
# Windows build through scripts/wine-run.sh). Prints "N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh" "$@"

# The version and licence the build was configured with (CTest passes them on).
run --version
contact=$(sed -n 's/^contact: //p' out.txt)
expect_code 0 "--version" && expect_text out.txt "veltrano-cli ${VELTRANO_VERSION:?}" "--version" \
  && expect_text out.txt "licence: ${VELTRANO_LICENCE:?}" "--version" && pass

for dir in "$data"/golden/*/; do
  name=$(basename "$dir")
  cp "$dir/sculpt.obj" "$dir/uv.obj" .
  sed "s|@CONTACT@|$contact|" "$dir/expected.obj" >expected.obj
  rm -f merged.obj
  run sculpt.obj uv.obj merged.obj
  if expect_code 0 "golden $name"; then
    if cmp expected.obj merged.obj; then pass; else fail "golden $name: output differs (cmp above)"; fi
  fi
done

# The exit-code contract.
cp "$data/golden/mixed/sculpt.obj" sculpt.obj
cp "$data/golden/mixed/uv.obj" uv.obj
for args in "" "sculpt.obj" "sculpt.obj uv.obj" "sculpt.obj uv.obj a.obj b.obj" "--bogus sculpt.obj uv.obj a.obj"; do
  # shellcheck disable=SC2086
  run $args
  expect_code 2 "usage '$args'" && expect_text err.txt "usage:" "usage '$args'" && pass
done
run --help
expect_code 0 "--help" && expect_text out.txt "usage:" "--help" && pass
# An option given twice, or a file name that looks like an option: which was meant is not
# known, so nothing is written. The '=' form names any file.
usage_rows=(
  "--report r.json --report q.json sculpt.obj uv.obj a.obj|--report is given twice"
  "--preview p.png --preview=q.png sculpt.obj uv.obj a.obj|--preview is given twice"
  "--report -- sculpt.obj uv.obj a.obj|--report needs a file name, not '--'"
  "--preview --report r.json sculpt.obj uv.obj a.obj|--preview needs a file name, not '--report'"
)
for row in "${usage_rows[@]}"; do
  args=${row%%|*}
  # shellcheck disable=SC2086
  run $args
  if expect_code 2 "usage '$args'" && expect_text err.txt "${row#*|}" "usage '$args'"; then
    if [ -e a.obj ] || [ -e r.json ] || [ -e -- ]; then fail "usage '$args': something written"; else pass; fi
  fi
done
run --report=-r.json sculpt.obj uv.obj a.obj
expect_code 0 "--report=-r.json" && { [ -s ./-r.json ] && pass || fail "--report=-r.json: no report"; }
rm -f a.obj ./-r.json

: >empty.obj
run missing.obj uv.obj out.obj
expect_code 1 "missing sculpt" && expect_text err.txt "Something went wrong :(" "missing sculpt" && pass
run sculpt.obj empty.obj out.obj
expect_code 1 "empty UV source" && expect_text err.txt "UV-source" "empty UV source" && pass
# The dialog's two lines as they were, then the system's reason on a line of its own.
run sculpt.obj uv.obj no/such/dir/out.obj
if expect_code 1 "missing directory"; then
  if [ "$(sed -n 1,2p err.txt)" = "$(printf 'Something went wrong :(\nsaving the merged mesh failed: no/such/dir/out.obj')" ] \
    && sed -n 3p err.txt | grep -qE '^no/such/dir/out.obj: cannot be written: .+'; then pass
  else fail "missing directory: stderr $(cat err.txt)"; fi
fi
# Found before the inputs are read: a missing sculpt is not even looked at.
run missing.obj uv.obj no/such/dir/out.obj
expect_code 1 "missing directory first" && expect_text err.txt "saving the merged mesh failed: no/such/dir/out.obj" "missing directory first" && pass

# Faces the plain mode cannot take: the dialog's failure text and exit code, then where
# the first such face is and that --preserve reads any OBJ.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/1 3/1\n' >triangle-uv.obj
{ cat sculpt.obj; printf 'vn 0 0 1\nf 1//1 2//1 3//1 4//1\n'; } >normals-sculpt.obj
untakable_rows=(
  "UV-source triangle|sculpt.obj|triangle-uv.obj|triangle-uv.obj:4: |'f 1/1 2/1 3/1'"
  "sculpt v//vn face|normals-sculpt.obj|uv.obj|normals-sculpt.obj:$(($(wc -l <sculpt.obj) + 2)): |'f 1//1 2//1 3//1 4//1'"
)
for row in "${untakable_rows[@]}"; do
  IFS='|' read -r name sculpt uv where face <<<"$row"
  run "$sculpt" "$uv" out.obj
  if expect_code 3 "$name" && [ "$(head -1 err.txt)" = "An invalid argument was encountered." ] \
    && expect_text err.txt "$where" "$name" && expect_text err.txt "$face; --preserve reads any OBJ" "$name"; then
    if [ -e out.obj ]; then fail "$name: output written"; else pass; fi
  elif [ "$code" -eq 3 ]; then fail "$name: first line $(head -1 err.txt)"; fi
done

# Writing over an input: it is read whole before anything is written.
cp "$data/golden/mixed/expected.obj" expected.obj
sed -i "s|@CONTACT@|$contact|" expected.obj
run sculpt.obj uv.obj sculpt.obj
expect_code 0 "output over the sculpt input" && { cmp expected.obj sculpt.obj && pass || fail "output over input differs"; }
cp "$data/golden/mixed/sculpt.obj" sculpt.obj

mkdir -p "with space"
cp sculpt.obj "with space/scu lpt.obj"
run "with space/scu lpt.obj" uv.obj "with space/out put.obj"
expect_code 0 "paths with spaces" && { cmp expected.obj "with space/out put.obj" && pass || fail "paths with spaces differ"; }

run -- sculpt.obj uv.obj merged.obj
expect_code 0 "-- before paths" && expect_text out.txt "4 faces" "summary line" && pass

# --- command-line hygiene ---------------------------------------------------------
cp "$data/golden/rotated/sculpt.obj" quad.obj
cp "$data/golden/rotated/uv.obj" quad-uv.obj
# The quad file given as both inputs: its own face is the partner, nothing changes.
{
  printf 'g Karvel %s\n#Vertex Count 4\n#Face Count 1\n' "$contact"
  printf 'v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n'
  printf 'v 1.000000 1.000000 0.000000\nv 0.000000 1.000000 0.000000\n'
  printf 'vt 0.000000 0.000000\nvt 1.000000 0.000000\nvt 1.000000 1.000000\nvt 0.000000 1.000000\n'
  printf 'f 1/1 2/2 3/3 4/4\n\n\0'
} >self.obj
cp "$data/golden/rotated/expected.obj" quad-expected.obj
sed -i "s|@CONTACT@|$contact|" quad-expected.obj

# An option anywhere before "--" is one; nothing is written when the usage is wrong.
for args in "quad.obj quad-uv.obj merged.obj --bogus" "quad.obj quad-uv.obj merged.obj -x" \
            "quad.obj -- quad-uv.obj merged.obj --version" "quad.obj --bogus quad-uv.obj merged.obj"; do
  rm -f merged.obj
  # shellcheck disable=SC2086
  run $args
  if expect_code 2 "usage '$args'" && expect_text err.txt "usage:" "usage '$args'"; then
    if [ -e merged.obj ]; then fail "usage '$args': output written"; else pass; fi
  fi
done
cp quad.obj ./-quad.obj
run -- -quad.obj quad-uv.obj merged.obj
expect_code 0 "path starting with a dash after --" && { cmp quad-expected.obj merged.obj && pass || fail "dash path output differs"; }

# The same file for both inputs, then for all three paths: read whole before the output
# replaces anything, and the inputs of the first run stay as they were.
cp quad.obj quad-before.obj
run quad.obj quad.obj merged.obj
if expect_code 0 "same path for both inputs"; then
  if cmp self.obj merged.obj && cmp quad-before.obj quad.obj; then pass; else fail "same path for both inputs"; fi
fi
run quad.obj quad.obj quad.obj
expect_code 0 "same path for all three" && { cmp self.obj quad.obj && pass || fail "same path for all three differs"; }
cp quad-before.obj quad.obj
# Large enough that two loads of it overlap in time: the Windows file layer opens inputs
# exclusively, so loading both inputs at once from one file must not make either fail.
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "v %d 0.5 -1\n", i }' >big.obj
run big.obj big.obj merged.obj
expect_code 0 "one large file as both inputs" && expect_text out.txt "400000 positions" "one large file as both inputs" && pass

# Names beside the output that look like the save's own temporary files, as runs killed
# while saving leave them (more than any fixed list of names would allow), belong to
# someone else: they are left exactly as they were, and nothing else is left behind.
mkdir -p beside
for i in $(seq 0 119); do printf 'not ours\n' >"beside/out.obj.veltrano-$i.tmp"; done
printf 'old output\n' >beside/out.obj
ls beside >beside-before.txt
run quad.obj quad-uv.obj beside/out.obj
if expect_code 0 "output beside temporary-looking names"; then
  if cmp quad-expected.obj beside/out.obj && [ "$(cat beside/out.obj.veltrano-0.tmp)" = "not ours" ] \
     && ls beside | cmp -s - beside-before.txt; then
    pass
  else
    fail "output beside temporary-looking names: $(ls beside | grep -v 'veltrano-[0-9]*\.tmp')"
  fi
fi

# Non-ASCII (UTF-8) names go to the file system byte for byte. The Windows program
# sees its arguments in the ANSI code page, where these names do not exist.
case "${cli[${#cli[@]}-1]}" in
  *.exe) ;;
  *)
    dir=$'Gr\xc3\xbc\xc3\x9fe \xd1\x81\xd0\xba\xd1\x83\xd0\xbb\xd1\x8c\xd0\xbf\xd1\x82'
    mkdir -p "$dir"
    cp quad.obj "$dir/"$'\xe5\xbd\xab\xe5\x88\xbb.obj'
    cp quad-uv.obj "$dir/uv-"$'\xc3\xa9t\xc3\xa9.obj'
    run "$dir/"$'\xe5\xbd\xab\xe5\x88\xbb.obj' "$dir/uv-"$'\xc3\xa9t\xc3\xa9.obj' "$dir/"$'r\xc3\xa9sultat.obj'
    if expect_code 0 "UTF-8 paths"; then
      if cmp quad-expected.obj "$dir/"$'r\xc3\xa9sultat.obj' && expect_text out.txt "$dir/"$'r\xc3\xa9sultat.obj' "UTF-8 paths"; then
        pass
      else
        fail "UTF-8 paths: output differs"
      fi
    fi
    run "$dir/"$'\xe5\xbd\xab\xe5\x88\xbb.obj' "$dir/missing-"$'\xc3\xa9t\xc3\xa9.obj' out.obj
    expect_code 1 "missing UTF-8 path" && expect_text err.txt "missing-"$'\xc3\xa9t\xc3\xa9.obj' "missing UTF-8 path" && pass
    ;;
esac
# --- end of command-line hygiene --------------------------------------------------

# --- saving onto what stands at the path ------------------------------------------
# Only a plain file is written beside and replaced (keeping its mode and, as root, its
# owner); a link is followed to the file it names and stays a link; a device or pipe is
# written straight into. Each row: the target, the exit code, then what is at the path
# afterwards (kind and mode as stat prints them, "-" where they do not matter), where a
# link there points, and which file holds the merged bytes ("-" for none). Rows for
# "posix" run natively only, "both" under Wine too (which shows the host's links as the
# files they name, all but a dangling one).
windows=0
case "${cli[${#cli[@]}-1]}" in *.exe) windows=1 ;; esac
new_mode=$(printf '%o' $((0666 & ~$(umask))))
save_rows=(
  # platform|row               |target         |exit|kind afterwards        |mode     |link text    |merged bytes in
  "both     |plain new         |t/new.obj      |0   |regular file          |$new_mode|-            |t/new.obj"
  "both     |plain existing    |t/kept.obj     |0   |regular file          |640      |-            |t/kept.obj"
  "both     |link to existing  |t/link.obj     |0   |symbolic link         |-        |real.obj     |t/real.obj"
  "posix    |link to missing   |t/dangling.obj |0   |symbolic link         |-        |made/new.obj |t/made/new.obj"
  "both     |link chain        |t/chain.obj    |0   |symbolic link         |-        |hops/hop.obj |t/far/end.obj"
  "both     |a directory       |t/dir          |1   |directory             |755      |-            |-"
  "posix    |/dev/null         |/dev/null      |0   |character special file|666      |-            |-"
  "posix    |/dev/full         |/dev/full      |3   |character special file|666      |-            |-"
  "posix    |FIFO with a reader|t/pipe         |0   |fifo                  |600      |-            |t/from-pipe.obj"
  "win      |NUL device        |NUL            |0   |-                     |-        |-            |-"
)
trim() { local v=${1#"${1%%[![:space:]]*}"}; echo "${v%"${v##*[![:space:]]}"}"; }
owner_checked=0
for row in "${save_rows[@]}"; do
  IFS='|' read -r platform name target want_code want_kind want_mode want_link merged <<<"$row"
  for field in platform name target want_code want_kind want_mode want_link merged; do
    printf -v "$field" '%s' "$(trim "${!field}")"
  done
  case "$platform/$windows" in posix/1 | win/0) continue ;; esac
  if [ "${target#/dev/}" != "$target" ] && [ ! -c "$target" ]; then
    echo "SKIP: save onto $name: $target is not a character device here"; continue
  fi
  rm -rf t && mkdir -p t/hops t/far t/made t/dir
  printf 'old\n' >t/kept.obj && chmod 640 t/kept.obj
  printf 'old\n' >t/real.obj && ln -s real.obj t/link.obj
  printf 'old\n' >t/far/end.obj && ln -s hops/hop.obj t/chain.obj && ln -s ../far/end.obj t/hops/hop.obj
  ln -s made/new.obj t/dangling.obj
  printf 'keep\n' >t/dir/inside.obj && chmod 755 t/dir
  reader=
  case "$name" in
    "plain existing")
      # Root may give the file away; the save must hand it back to its owner.
      if [ "$windows" = 0 ] && [ "$(id -u)" = 0 ]; then chown 1234:1234 t/kept.obj && owner_checked=1; fi ;;
    FIFO*)
      mkfifo -m 600 t/pipe
      # The reader comes a moment later: the save waits for it as any writer does.
      { sleep 0.3; cat t/pipe >t/from-pipe.obj; } &
      reader=$! ;;
  esac
  run quad.obj quad-uv.obj "$target"
  [ -n "$reader" ] && wait "$reader"
  what="save onto $name"
  expect_code "$want_code" "$what" || continue
  problems=()
  if [ "$want_kind" != - ]; then
    kind=$(stat -c %F "$target")
    [ "$kind" = "$want_kind" ] || problems+=("is a $kind, expected a $want_kind")
  fi
  if [ "$want_mode" != - ]; then
    mode=$(stat -c %a "$target")
    [ "$windows" = 1 ] || [ "$mode" = "$want_mode" ] || problems+=("mode $mode, expected $want_mode")
  fi
  if [ "$want_link" != - ]; then
    link=$(readlink "$target")
    [ "$link" = "$want_link" ] || problems+=("links to $link, expected $want_link")
  fi
  if [ "$merged" != - ] && ! cmp -s quad-expected.obj "$merged"; then problems+=("$merged lacks the merged bytes"); fi
  case "$name" in
    "plain existing")
      if [ "$owner_checked" = 1 ] && [ "$(stat -c %u:%g "$target")" != 1234:1234 ]; then
        problems+=("owner $(stat -c %u:%g "$target"), expected 1234:1234")
      fi ;;
    "link chain")
      [ "$(readlink t/hops/hop.obj)" = ../far/end.obj ] || problems+=("the middle link changed") ;;
    "a directory")
      [ "$(ls t/dir)" = inside.obj ] && [ "$(cat t/dir/inside.obj)" = keep ] || problems+=("its contents changed") ;;
    "/dev/full")
      expect_text err.txt "Disk full while accessing /dev/full." "$what" || continue ;;
    "NUL device")
      [ ! -e NUL ] && [ ! -e nul ] || problems+=("a file named NUL was created") ;;
  esac
  left=$(find t -name '*.veltrano-*'; find /dev -maxdepth 1 -name '*.veltrano-*'; find . -maxdepth 1 -iname 'nul.veltrano-*')
  [ -z "$left" ] || problems+=("left behind: $left")
  if [ ${#problems[@]} -eq 0 ]; then echo "ok: $what"; pass; else fail "$what: $(printf "%s; " "${problems[@]}")"; fi
done
if [ "$windows" = 0 ] && [ "$owner_checked" = 0 ]; then
  echo "SKIP: save onto plain existing: owner and group kept (changing a file's owner needs root)"
fi

# Standard input redirected from a file is that file, read as any input is.
if [ "$windows" = 0 ]; then
  "${cli[@]}" /dev/stdin quad-uv.obj from-stdin.obj <quad.obj >/dev/null 2>err.txt
  if cmp -s quad-expected.obj from-stdin.obj; then pass; else fail "sculpt as /dev/stdin <quad.obj: $(cat err.txt)"; fi
fi

# Into standard output through a pipe: the bytes arrive whole, and the summary goes to
# stderr instead of into them.
if [ "$windows" = 0 ]; then
  "${cli[@]}" quad.obj quad-uv.obj /dev/stdout 2>err.txt | cat >piped.obj
  if cmp -s quad-expected.obj piped.obj && expect_text err.txt "1 faces" "save into /dev/stdout"; then
    echo "ok: save into /dev/stdout through a pipe"
    pass
  else
    fail "save into /dev/stdout: piped bytes differ"
  fi
fi
rm -rf t
# --- end of saving onto what stands at the path -----------------------------------

# A stream handed over open is written through that descriptor, where it stands, whatever
# it is open on: a file the shell opened for appending keeps what it held, one shared by
# a group of commands keeps their order, and nothing is written beside it. Standard
# output onto the sculpt itself would change the file being read: a usage error.
if [ "$windows" = 0 ]; then
  { cat quad-expected.obj; echo footer; } >want-appended.obj
  stream_rows=(
    "/dev/stdout onto >>|1"
    "/dev/fd/1 onto >>|1"
    "/proc/self/fd/1 onto >>|1"
    "/dev/stderr onto >>|2"
    "/dev/fd/5 onto >>|5"
  )
  for row in "${stream_rows[@]}"; do
    IFS='|' read -r name fd <<<"$row"
    target=${name%% onto*}
    rm -rf s && mkdir s
    echo PREVIOUS >s/all.obj
    case "$fd" in
      1) "${cli[@]}" quad.obj quad-uv.obj "$target" >>s/all.obj 2>err.txt ;;
      2) "${cli[@]}" quad.obj quad-uv.obj "$target" 2>>s/all.obj >out.txt ;;
      5) "${cli[@]}" quad.obj quad-uv.obj "$target" 5>>s/all.obj >out.txt 2>err.txt ;;
    esac
    code=$?
    echo footer >>s/all.obj
    { echo PREVIOUS; cat want-appended.obj; } >want.obj
    if [ "$code" -ne 0 ]; then fail "save into $name: exit code $code"
    elif ! cmp -s want.obj s/all.obj; then fail "save into $name: the file does not hold PREVIOUS, the merged bytes, footer"
    elif [ "$(ls s)" != all.obj ]; then fail "save into $name: left beside it: $(ls s)"
    else pass; fi
  done
  # One >log shared by three commands, in both modes, and the report into stderr.
  for mode in "" --preserve; do
    # shellcheck disable=SC2086
    { echo header; "${cli[@]}" $mode quad.obj quad-uv.obj /dev/stdout 2>/dev/null; echo footer; } >log.txt
    if [ "$(head -1 log.txt)" = header ] && [ "$(tail -1 log.txt | tr -d '\0')" = footer ] && [ "$(wc -l <log.txt)" -gt 3 ]; then pass
    else fail "shared log ($mode): header, output, footer not kept in order"; sed 's/^/  /' log.txt; fi
  done
  echo "PREVIOUS" >e.txt
  "${cli[@]}" --report /dev/stderr quad.obj quad-uv.obj r-out.obj 2>>e.txt >/dev/null
  if [ "$(head -1 e.txt)" = PREVIOUS ] && grep -q '"matched_faces"' e.txt; then pass
  else fail "--report /dev/stderr 2>>e.txt: PREVIOUS or the report missing"; fi
  # Not open, or open for reading only: refused, with the system's reason.
  run quad.obj quad-uv.obj /dev/fd/9 9<&-
  expect_code 1 "save into a closed descriptor" && expect_text err.txt "Bad file descriptor" "closed descriptor" && pass
  cp quad.obj own.obj
  "${cli[@]}" --preserve own.obj quad-uv.obj /dev/stdout >>own.obj 2>err.txt
  code=$?
  if [ "$code" -eq 2 ] && cmp -s quad.obj own.obj; then pass
  else fail "/dev/stdout appended onto the sculpt: exit $code, or the sculpt changed"; fi
fi

cli_summary
