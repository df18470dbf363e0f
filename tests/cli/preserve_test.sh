#!/usr/bin/env bash
# End-to-end tests of --preserve and --report: golden output bytes, the messages for bad
# input, and the exit-code contract. Usage: preserve_test.sh DATA_DIR COMMAND... (as
# cli_test.sh). Prints "N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh" "$@"

# --- golden output: the sculpt file line for line, the UV file's texture coordinates -----
for dir in "$data"/preserve/*/; do
  name=$(basename "$dir")
  cp "$dir/sculpt.obj" "$dir/uv.obj" .
  rm -f out.obj
  run --preserve sculpt.obj uv.obj out.obj
  if expect_code 0 "golden $name"; then
    # cmp names the first differing byte.
    if cmp "$dir/expected.obj" out.obj; then pass; else fail "golden $name: output differs"; fi
  fi
done

# --- --mark-unmatched: the faces without UVs under a group of their own -----------------
# What the marked output must be, from the unmarked one: a face line without texture
# references opens a run under "g veltrano_no_uvs", which goes on over lines that name no
# element or group; the next textured face, "l" or "p" line puts the last "g" line (or
# "g default") back before it, a "g" line ends the run itself, the end of the file puts it
# back after the last line. Inserted lines take the first line's end.
marked_reference() {
  # Lines end in line feeds (a carriage return before one is kept in the line), or in
  # carriage returns alone.
  local final=0 rs='\n'
  [ "$(tr -cd '\n' <"$1" | wc -c)" = 0 ] && rs='\r'
  [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = "$rs" ] && final=1
  awk -v final=$final -v RS="$rs" '
    function put(text) { printf "%s%s", text, le }
    function restore() { put(group == "" ? "g default" : group); open = 0 }
    NR == 1 { le = RS == "\r" ? "\r" : /\r$/ ? "\r\n" : "\n" }
    {
      t = $0; sub(/\r$/, "", t); sub(/^[ \t]+/, "", t)
      if (NR > 1) printf "%s", RS
      if (t ~ /^f[ \t]/) {
        unmatched = t !~ /[0-9]\/-?[0-9]/
        if (unmatched && !open) { put("g veltrano_no_uvs"); open = 1 }
        else if (!unmatched && open) restore()
      } else if (t ~ /^[lp][ \t]/ && open) restore()
      else if (t ~ /^g([ \t]|$)/) { group = t; open = 0 }
      printf "%s", $0
    }
    END { if (final) printf "%s", RS; if (open) { if (!final) printf "%s", le; restore() } }' "$1"
}
run --mark-unmatched sculpt.obj uv.obj out.obj
expect_code 2 "--mark-unmatched alone" && expect_text err.txt "--mark-unmatched goes with --preserve" "--mark-unmatched alone" && pass
# The golden pairs, and the ZBrush pair with a face the UV file lacks first in its first
# group (a matched face after it) and last in the file (the group before put back after it).
mkdir -p marked/zbrush-unmatched
sed -e '/^usemtl skin/a f 1 2 6' "$data/preserve/zbrush/sculpt.obj" >marked/zbrush-unmatched/sculpt.obj
echo 'f 6 2 1' >>marked/zbrush-unmatched/sculpt.obj
cp "$data/preserve/zbrush/uv.obj" marked/zbrush-unmatched/
for dir in "$data"/preserve/*/ marked/zbrush-unmatched/; do
  name=$(basename "$dir")
  cp "$dir/sculpt.obj" "$dir/uv.obj" .
  run --preserve sculpt.obj uv.obj unmarked.obj
  run --preserve --mark-unmatched sculpt.obj uv.obj out.obj
  if expect_code 0 "marked $name"; then
    marked_reference unmarked.obj >reference.obj
    if cmp reference.obj out.obj; then pass; else fail "marked $name: output differs"; fi
  fi
done
# The reference checked in its turn on the last of them.
if [ "$(grep -A 4 -x 'usemtl skin' out.obj | cut -c 1-17)" = "$(printf 'usemtl skin\ng veltrano_no_uvs\nf 1 2 6\ng head\nf 1/1 2/2 3/3 4/4')" ] \
  && [ "$(tail -n 3 out.obj)" = "$(printf 'g veltrano_no_uvs\nf 6 2 1\ng jaw')" ]; then
  pass
else
  fail "marked zbrush-unmatched: not grouped as expected:"; sed 's/^/  /' out.obj
fi

# --- the summary line and the report -------------------------------------------------
cp "$data/preserve/normals-crlf/sculpt.obj" sculpt.obj
cp "$data/preserve/normals-crlf/uv.obj" uv.obj
run --preserve --report report.json sculpt.obj uv.obj out.obj
if expect_code 0 "report" && expect_text out.txt "2 faces, 1 of them with UVs from uv.obj, 1 without" "summary"; then
  ok=1
  for field in '"sculpt_faces": 2' '"matched_faces": 1' '"unmatched_faces": [2]' '"ambiguous_faces": []' \
               '"tolerance": 1e-04' '"unused_uv_faces": 0' '"vertices_with_one_uv_vertex": 4'; do
    expect_text report.json "$field" "report" || ok=0
  done
  [ $ok = 1 ] && pass
fi
# A save's file beside its target, if one was left: what no failed run may leave.
left_beside() { find . -maxdepth 1 -name '*veltrano-*' | head -n 1; }
# Exact positions only: the jittered corner no longer lies on its spot, no face takes UVs,
# and nothing is written: the earlier output stays as it was, nothing beside it.
cp out.obj before.obj
run --preserve --tolerance=0 sculpt.obj uv.obj out.obj
if expect_code 1 "--tolerance=0" \
  && expect_text err.txt "sculpt.obj: no face of the sculpt lies on a face of uv.obj within the tolerance (0), so nothing was written" "--tolerance=0" \
  && expect_text err.txt "moved, scaled or turned" "--tolerance=0" && cmp before.obj out.obj; then
  if [ -n "$(left_beside)" ]; then fail "--tolerance=0: left $(left_beside)"; else pass; fi
fi
# Up to a quarter of the typical edge (here 1) a given tolerance is taken; beyond it, refused
# before matching: a usage error naming the edge and a tolerance that works, nothing written.
run --preserve --tolerance 0.25 -- sculpt.obj uv.obj out.obj
expect_code 0 "--tolerance 0.25" && expect_text out.txt "1 of them with UVs" "--tolerance 0.25" && pass
for tolerance in 0.2500001 1.7976931348623157e308; do
  rm -f out.obj
  run --preserve --tolerance "$tolerance" sculpt.obj uv.obj out.obj
  if expect_code 2 "--tolerance $tolerance" \
    && expect_text err.txt "sculpt.obj: a tolerance of $(echo "$tolerance" | sed 's/e308/e+308/') is too large for this sculpt: its typical edge (the median of its faces' shortest edges or diagonals) is 1," "--tolerance $tolerance" \
    && expect_text err.txt "A tolerance of 0.1 would work." "--tolerance $tolerance"; then
    if [ -e out.obj ] || [ -n "$(left_beside)" ]; then fail "--tolerance $tolerance: wrote $(ls)"; else pass; fi
  fi
done
run --preserve --tolerance 1e400 sculpt.obj uv.obj out.obj
expect_code 2 "--tolerance 1e400" && expect_text err.txt "'1e400' is too large a distance" "--tolerance 1e400" && pass

# The plain mode reports too, with its own tolerance.
cp "$data/golden/mixed/sculpt.obj" plain-sculpt.obj
cp "$data/golden/mixed/uv.obj" plain-uv.obj
run --report plain.json plain-sculpt.obj plain-uv.obj plain-out.obj
if expect_code 0 "plain report"; then
  ok=1
  for field in '"mode": "plain"' '"sculpt_faces": 4' '"unmatched_faces": [' '"tolerance": 1e-06'; do
    expect_text plain.json "$field" "plain report" || ok=0
  done
  [ $ok = 1 ] && pass
fi

# Both reports compared whole (every field, its order and layout): one pair with a face of
# each kind, unused UV faces and one without texture, and vertices near none, one and
# several UV vertices; and the plain mode's.
cp "$data/report/sculpt.obj" whole-sculpt.obj
cp "$data/report/uv.obj" whole-uv.obj
run --preserve --report whole.json whole-sculpt.obj whole-uv.obj whole-out.obj
if expect_code 0 "whole report"; then
  if cmp "$data/report/preserve.json" whole.json; then pass; else fail "whole report differs (cmp above)"; fi
fi
if [ -f plain.json ]; then
  if cmp "$data/report/plain.json" plain.json; then pass; else fail "whole plain report differs (cmp above)"; fi
fi

# A UV file whose package triangulated faces: the report names the faces that took their UVs
# from the pieces (and the one cut along a seam, ambiguous); following the mesh keeps them.
cp "$data/preserve/triangulated/sculpt.obj" split-sculpt.obj
cp "$data/preserve/triangulated/uv.obj" split-uv.obj
run --preserve --report split.json split-sculpt.obj split-uv.obj split-out.obj
if expect_code 0 "split report" \
  && expect_text out.txt "4 faces, 3 of them with UVs from split-uv.obj (2 of those from faces it split), 1 without (1 of those ambiguous)" "split summary"; then
  if cmp "$data/report/split.json" split.json; then pass; else fail "split report differs (cmp above)"; fi
fi
run --preserve --topology split-sculpt.obj split-uv.obj split-out.obj
if expect_code 0 "split --topology"; then
  if cmp "$data/preserve/triangulated/expected.obj" split-out.obj; then pass; else fail "split --topology: output differs"; fi
fi
# The sculpt 100 times larger: the same faces take the same UVs from the pieces under the
# transform.
awk '/^v /{printf "v %g %g %g\n", $2*100, $3*100, $4*100; next} {print}' split-sculpt.obj >split-s100.obj
run --preserve --topology split-s100.obj split-uv.obj split-out.obj
if expect_code 0 "split --topology scaled" \
  && expect_text out.txt "3 under the transform" "split --topology scaled"; then
  if [ "$(grep '^f' split-out.obj)" = "$(grep '^f' "$data/preserve/triangulated/expected.obj")" ]; then pass
  else fail "split --topology scaled: faces differ"; fi
fi

# --- files that must not be one: the report or the picture over an input, two outputs in
# one file. Told by identity, not spelling; a usage error in either mode, nothing written.
mkdir -p clash/sub
printf "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n" >clash/S.obj
printf "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 3/1\n" >clash/U.obj
printf 'old output\n' >clash/O.obj
ln clash/S.obj clash/S-hard.obj
ln -s O.obj clash/O-soft.obj
ln -s new.json clash/dangling.json
cp -R clash clash-before
clashes=("--report S.obj" "--report U.obj" "--report O.obj" "--preview S.obj" "--preview O.obj"
         "--report ./sub/../S.obj" "--report S-hard.obj" "--preview O-soft.obj"
         "--report r.json --preview r.json" "--report r.json --preview sub/../r.json")
# A save through a dangling symbolic link creates the file the link names: POSIX only.
case "${cli[${#cli[@]}-1]}" in
  *.exe) ;;
  *) clashes+=("--report new.json --preview dangling.json") ;;
esac
for mode in "" --preserve; do
  for args in "${clashes[@]}"; do
    what="clash '$mode $args'"
    # shellcheck disable=SC2086
    (cd clash && "${cli[@]}" $mode $args S.obj U.obj O.obj >../out.txt 2>../err.txt)
    code=$?
    if expect_code 2 "$what" && expect_text err.txt "is the same file as" "$what"; then
      if diff -r --no-dereference clash-before clash >/dev/null; then pass; else fail "$what: files written"; fi
    fi
  done
done
# The merged output may replace its own sculpt, and the report may go beside it.
(cd clash && "${cli[@]}" --preserve --report sub/r.json S.obj U.obj S.obj >../out.txt 2>../err.txt)
code=$?
if expect_code 0 "output over the sculpt with a report"; then
  if [ -s clash/sub/r.json ]; then pass; else fail "output over the sculpt with a report: no report"; fi
fi

# --- bad input: FILE:LINE: what is wrong, exit 1, nothing written ----------------------
tri='v 0 0 0\nv 1 0 0\nv 1 1 0\n'
good_uv="${tri}vt 0 0\nf 1/1 2/1 3/1\n"
# which file | its bytes (printf format) | the message
bad_inputs=(
  "sculpt|${tri}f 1 2\n|sculpt.obj:4: a face needs at least 3 corners, this one has 2"
  "sculpt|${tri}f 1 2 9\n|sculpt.obj:4: '9' refers to position 9, but the file has 3"
  "sculpt|${tri}f -1 -2 -4\n|sculpt.obj:4: '-4' refers to position -4, but only 3 come before this line"
  "sculpt|${tri}f 99999999999999999999 2 3\n|sculpt.obj:4: '99999999999999999999' refers to position 99999999999999999999, but the file has 3"
  "sculpt|f -1 1 2\n${tri}|sculpt.obj:1: '-1' refers to position -1, but only 0 come before this line"
  "sculpt|${tri}f 0 1 2\n|sculpt.obj:4: '0' holds the index 0; indices start at 1"
  "sculpt|${tri}f 1//2 2//1 3//1\nvn 0 0 1\n|sculpt.obj:4: '1//2' refers to normal 2, but the file has 1"
  "sculpt|${tri}f 1/2/3/4 2 3\n|sculpt.obj:4: '1/2/3/4' is not a face corner (v, v/vt, v//vn or v/vt/vn)"
  "sculpt|${tri}f 1 2 3x\n|sculpt.obj:4: '3x' is not a face corner (v, v/vt, v//vn or v/vt/vn)"
  "sculpt|${tri}l 1//1 2\n|sculpt.obj:4: '1//1' is not a line point (v or v/vt)"
  "sculpt|v 1 2 x\n|sculpt.obj:1: 'x' is not a number"
  "sculpt|v 1 2 1e999\n|sculpt.obj:1: '1e999' is not a number"
  "sculpt|v 1 2 nan\n|sculpt.obj:1: 'nan' is not a number"
  "sculpt|v 1 2\n|sculpt.obj:1: a position needs three numbers, this one has 2"
  "sculpt|v 0 0 \\\\\n0\r\n# two lines above\r\nv 1 \\\\\n\r\n|sculpt.obj:4: a position needs three numbers, this one has 1"
  "uv|${tri}vt\n|uv.obj:4: a texture coordinate needs at least one number"
  "uv|${tri}vt 0 0\nf 1/1 2/5 3/1\n|uv.obj:5: '2/5' refers to texture coordinate 5, but the file has 1"
  "uv|${tri}vt 0,5 0\n|uv.obj:4: '0,5' is not a number"
  "sculpt|\xff\xfev\x00 \x000\x00\n\x00|sculpt.obj: UTF-16 text; save it as UTF-8 or ASCII"
  "uv|\xfe\xff\x00v\x00 \x000|uv.obj: UTF-16 text; save it as UTF-8 or ASCII"
  "sculpt|\xff\xfe\x00\x00v\x00\x00\x00|sculpt.obj: UTF-32 text; save it as UTF-8 or ASCII"
  "uv|\x00\x00\xfe\xff\x00\x00\x00v|uv.obj: UTF-32 text; save it as UTF-8 or ASCII"
  "sculpt|\xef\xbb\xbf\xef\xbb\xbf${tri}f 1 2 3\n|sculpt.obj:1: a second byte-order mark (EF BB BF) before the 'v' of this line hides it; save the file as UTF-8 with one mark at most"
  "uv|\xef\xbb\xbf\xef\xbb\xbfvt 0 0\n${tri}f 1/1 2/1 3/1\n|uv.obj:1: a second byte-order mark (EF BB BF) before the 'vt' of this line hides it; save the file as UTF-8 with one mark at most"
)
printf 'old output\n' >keep.obj
for row in "${bad_inputs[@]}"; do
  which=${row%%|*}
  rest=${row#*|}
  bytes=${rest%|*}
  message=${rest##*|}
  printf "${tri}f 1 2 3\n" >sculpt.obj
  printf "$good_uv" >uv.obj
  # shellcheck disable=SC2059
  printf "$bytes" >"$which.obj"
  run --preserve sculpt.obj uv.obj keep.obj
  if expect_code 1 "bad input '$message'"; then
    if [ "$(cat err.txt)" != "$message" ]; then
      fail "bad input: stderr '$(cat err.txt)', expected '$message'"
    elif [ "$(cat keep.obj)" != "old output" ] || [ "$(ls | grep -c tmp)" != 0 ]; then
      fail "bad input '$message': output touched"
    else
      pass
    fi
  fi
done

# --- the rest of the contract ---------------------------------------------------------
printf "${tri}f 1 2 3\n" >sculpt.obj
printf "$good_uv" >uv.obj
run --preserve missing.obj uv.obj out.obj
expect_code 1 "missing sculpt" && expect_text err.txt "missing.obj: cannot be opened" "missing sculpt" && pass
run --preserve sculpt.obj uv.obj no/such/dir/out.obj
expect_code 1 "missing directory" && expect_text err.txt "no/such/dir/out.obj: cannot be written" "missing directory" && pass
# An output or report in a missing folder is reported before anything is read: a bad
# UV file comes second; an output that cannot be created otherwise comes after it.
printf "${tri}vt x\n" >bad-uv.obj
run --preserve sculpt.obj bad-uv.obj no/such/dir/out.obj
expect_code 1 "bad UV file and no output folder" && expect_text err.txt "no/such/dir/out.obj: cannot be written" "missing folder first" && pass
run --preserve --report no/r.json sculpt.obj bad-uv.obj out.obj
expect_code 1 "bad UV file and no report folder" && expect_text err.txt "no/r.json: cannot be written" "missing folder first" && pass
mkdir -p full-dir && printf 'keep\n' >full-dir/out.obj
run --preserve sculpt.obj bad-uv.obj full-dir
expect_code 1 "bad UV file and a folder as the output" && expect_text err.txt "bad-uv.obj:4: 'x' is not a number" "bad UV before the folder" && pass
run --preserve --report no/such/dir/r.json sculpt.obj uv.obj out.obj
expect_code 1 "report in a missing directory" && expect_text err.txt "r.json: cannot be written" "report" && pass
# Why a file could not be opened or written: the system's reason after the file's name.
# Streams cannot be inputs (every conversion reads its inputs more than once).
windows=0
case "${cli[${#cli[@]}-1]}" in *.exe) windows=1 ;; esac
reason_rows=(
  "both |missing sculpt         |missing.obj uv.obj out.obj                 |missing.obj: cannot be opened: "
  "both |output, missing folder |sculpt.obj uv.obj no/such/dir/out.obj      |out.obj: cannot be written: "
  "both |report, missing folder |--report no/r.json sculpt.obj uv.obj out.obj|r.json: cannot be written: "
  "posix|a FIFO as the sculpt   |fifo.obj uv.obj out.obj                    |fifo.obj: cannot be opened: it is a pipe"
  "posix|piped standard input   |sculpt.obj /dev/stdin out.obj              |/dev/stdin: cannot be opened: it is a pipe"
)
rm -f fifo.obj && mkfifo fifo.obj 2>/dev/null
for row in "${reason_rows[@]}"; do
  IFS='|' read -r platform name args want <<<"$row"
  [ "$windows" = 1 ] && [ "${platform// /}" = posix ] && continue
  # shellcheck disable=SC2086
  echo "v 0 0 0" | "${cli[@]}" --preserve $args >out.txt 2>err.raw
  code=$?
  tr -d '\r' <err.raw >err.txt
  if [ "$code" -ne 1 ]; then fail "reason for ${name% *}: exit $code"
  elif ! grep -qE -- "$(printf '%s' "$want" | sed 's/[.[\*^$/]/\\&/g').+" err.txt; then
    fail "reason for ${name% *}: '$want' and a reason not in: $(cat err.txt)"
  else pass; fi
done
rm -f fifo.obj
# Two byte-order marks before a comment hide nothing: the file is taken, kept as it stands.
printf '\xef\xbb\xbf\xef\xbb\xbf# header\n'"${tri}f 1 2 3\n" >marks.obj
printf "$good_uv" >uv.obj
run --preserve marks.obj uv.obj marks-out.obj
expect_code 0 "two marks before a comment" && { cmp -s <(head -c 15 marks.obj) <(head -c 15 marks-out.obj) && pass || fail "two marks before a comment: first line not kept"; }
for args in "--tolerance 1 sculpt.obj uv.obj out.obj" "--preserve --tolerance -1 sculpt.obj uv.obj out.obj" \
            "--preserve --tolerance abc sculpt.obj uv.obj out.obj" "--preserve sculpt.obj uv.obj out.obj --report" \
            "--preserve --tolerance" "--preserve sculpt.obj uv.obj"; do
  # shellcheck disable=SC2086
  run $args
  expect_code 2 "usage '$args'" && expect_text err.txt "usage:" "usage '$args'" && pass
done
# Written over its own sculpt input: the input is read again while the output is written
# beside it, and replaced only at the end.
printf "${tri}g keep\nf 1 2 3\n" >self.obj
run --preserve self.obj uv.obj self.obj
if expect_code 0 "output over the sculpt"; then
  expected=$(printf "${tri}g keep\nvt 0 0\nf 1/1 2/1 3/1")
  if [ "$(cat self.obj)" = "$expected" ]; then pass; else fail "output over the sculpt: $(cat self.obj)"; fi
fi
# A UV file of another scale over the sculpt as the output: no face lies on a UV face, and
# the sculpt keeps its own texture coordinates and indices; the plain mode writes as ever.
printf "${tri}vt 0.5 0.5\nf 1/1 2/1 3/1\n" >own.obj
cp own.obj own-before.obj
printf "v 0 0 0\nv 2 0 0\nv 0 2 0\nvt 0 0\nf 1/1 2/1 3/1\n" >twice.obj
run --preserve own.obj twice.obj own.obj
if expect_code 1 "nothing matched over the sculpt" \
  && expect_text err.txt "own.obj: no face of the sculpt lies on a face of twice.obj" "nothing matched" \
  && cmp own-before.obj own.obj; then
  if [ -n "$(left_beside)" ]; then fail "nothing matched: left $(left_beside)"; else pass; fi
fi
# The same file for both inputs: every face is its own partner.
printf "${tri}vt 0.5 0.5\nf 1/1 2/1 3/1\n" >both.obj
run --preserve both.obj both.obj out.obj
expect_code 0 "same file for both inputs" && expect_text out.txt "1 of them with UVs" "same file" && pass

case "${cli[${#cli[@]}-1]}" in
  *.exe) ;;
  *)
    # Disk failures as in the plain mode, and an output into a pipe with the summary kept
    # out of it.
    run --preserve sculpt.obj uv.obj /dev/full
    expect_code 3 "disk full" && expect_text err.txt "Disk full while accessing /dev/full." "disk full" && pass
    "${cli[@]}" --preserve sculpt.obj uv.obj /dev/stdout 2>err.txt | cat >piped.obj
    if [ "$(cat piped.obj)" = "$(printf "${tri}vt 0 0\nf 1/1 2/1 3/1")" ] && grep -q "1 of them with UVs" err.txt; then
      pass
    else
      fail "output into a pipe: $(cat piped.obj)"
    fi
    "${cli[@]}" --preserve --report /dev/stdout sculpt.obj uv.obj out.obj 2>err.txt | cat >piped.json
    if [ "$(tail -c 2 piped.json)" = "}" ] && grep -q "1 of them with UVs" err.txt; then
      pass
    else
      fail "report into a pipe: $(tail -n 2 piped.json)"
    fi
    ;;
esac

# --- --topology: the sculpt moved as a whole, or sculpted further in part ----------------
run --topology sculpt.obj uv.obj out.obj
expect_code 2 "--topology alone" && expect_text err.txt "--topology goes with --preserve" "--topology alone" && pass
examples="$data/../../examples"
# Everything but the positions as the unmoved pair gives it: the same UVs on the same faces.
run --preserve "$examples/package-sculpt.obj" "$examples/package-uv.obj" base.obj
grep -v '^v ' base.obj >base-rest.txt
moved() {
  awk -v how="$1" '/^v / {
      x = $2; y = $3; z = $4
      if (how == "nudged") x += 0.02
      else if (how == "mirrored") x = -x
      else if (how == "z-up") { t = y; y = -z; z = t }
      else if (how == "sculpted" && x > 0) y += 0.05 * sin(13 * x)
      printf "v %.6f %.6f %.6f\n", x, y, z
      next
    }
    { print }' "$examples/package-sculpt.obj" >"$1.obj"
}
for how in "nudged|0 matched by position, 417 under the transform, 0 through the mesh|false" \
           "mirrored|0 matched by position, 417 under the transform, 0 through the mesh|true" \
           "z-up|0 matched by position, 417 under the transform, 0 through the mesh|false" \
           "sculpted|207 matched by position, 0 under the transform, 210 through the mesh|"; do
  IFS='|' read -r name counts reflected <<<"$how"
  moved "$name"
  run --preserve "$name.obj" "$examples/package-uv.obj" plain-moved.obj
  if [ "${counts%%[^0-9]*}" = 0 ]; then
    # Nothing matched by position: nothing is written, and the user is pointed to --topology.
    expect_code 1 "$name without --topology" && expect_text err.txt "(--topology)" "$name without --topology" && pass
  else
    expect_code 0 "$name without --topology" && expect_text out.txt "419 faces, ${counts%%[^0-9]*} of them" "$name without --topology" && pass
  fi
  run --preserve --topology --report "$name.json" "$name.obj" "$examples/package-uv.obj" "$name-out.obj"
  if expect_code 0 "topology $name" && expect_text out.txt "417 of them with UVs" "topology $name" \
      && expect_text out.txt "$counts" "topology $name"; then
    grep -v '^v ' "$name-out.obj" >rest.txt
    if ! cmp -s base-rest.txt rest.txt; then
      fail "topology $name: faces or UVs differ from the unmoved pair's"
    elif [ -n "$reflected" ] && ! expect_text "$name.json" "\"reflected\": $reflected}" "topology $name"; then
      :
    elif [ -z "$reflected" ] && ! expect_text "$name.json" '"transform": null' "topology $name"; then
      :
    else
      pass
    fi
  fi
done

# Turned, in other units and sculpted further on one side: the transform holds for the
# unchanged side and the walk goes on from there (the tolerance in the sculpt's units).
awk '/^v / { x = $2; y = $3; z = $4; if (x > 0) y += 0.05 * sin(13 * x)
             printf "v %.6f %.6f %.6f\n", -100 * z + 5, 100 * y, 100 * x; next }
     { print }' "$examples/package-sculpt.obj" >combined.obj
run --preserve --topology --tolerance 0.01 combined.obj "$examples/package-uv.obj" combined-out.obj
if expect_code 0 "topology combined" \
    && expect_text out.txt "0 matched by position, 207 under the transform, 210 through the mesh" "topology combined"; then
  grep -v '^v ' combined-out.obj >rest.txt
  if cmp -s base-rest.txt rest.txt; then pass; else fail "topology combined: faces or UVs differ"; fi
fi

# Large enough for matching on two cores: a 300 x 300 grid of quads, as both inputs.
awk 'BEGIN {
  n = 300
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %d %d 0\n", i, j
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "vt %.4f %.4f\n", i / n, j / n
  for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
    a = j * (n + 1) + i + 1
    printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, a + 1, a + 1, a + n + 2, a + n + 2, a + n + 1, a + n + 1
  }
}' >grid.obj
run --preserve grid.obj grid.obj grid-out.obj
if expect_code 0 "large grid" && expect_text out.txt "90000 faces, 90000 of them with UVs" "large grid"; then
  if cmp grid.obj grid-out.obj; then pass; else fail "large grid: output differs from its input"; fi
fi

cli_summary
