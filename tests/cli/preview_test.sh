#!/usr/bin/env bash
# End-to-end tests of the command line's --preview: the picture's size and its red, the
# option's errors, and the merged file staying in place when the picture fails. Usage:
# preview_test.sh DATA_DIR COMMAND... (as cli_test.sh). Reads the pictures back with
# ImageMagick. Prints "N passed, N failed".
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh" "$@"

# "WIDTH HEIGHT REDPIXELS" of a PNG; red as the picture reserves it for unmatched faces.
picture() {
  local size
  size=$(identify -format '%w %h' "$1") || return 1
  echo "$size $(stream -map rgb -storage-type char "$1" - | od -An -v -tu1 -w3 |
    awk '$1 >= 200 && $2 <= 80 && $3 <= 80 { n++ } END { print n + 0 }')"
}

expect_picture() {
  local file=$1 width=$2 height=$3 red=$4 what=$5 got
  got=$(picture "$file") || { fail "$what: $file is no picture"; return 1; }
  read -r w h r <<<"$got"
  if [ "$w $h" != "$width $height" ]; then fail "$what: picture is ${w}x$h, expected ${width}x$height"; return 1; fi
  if [ "$red" = yes ] && [ "$r" -eq 0 ]; then fail "$what: no red pixel"; return 1; fi
  if [ "$red" = no ] && [ "$r" -ne 0 ]; then fail "$what: $r red pixels"; return 1; fi
  return 0
}

run --version
contact=$(sed -n 's/^contact: //p' out.txt)
for name in mixed rotated triangle; do
  cp "$data/golden/$name/sculpt.obj" "$name-sculpt.obj"
  cp "$data/golden/$name/uv.obj" "$name-uv.obj"
  sed "s|@CONTACT@|$contact|" "$data/golden/$name/expected.obj" >"$name-expected.obj"
done

# One of the four faces of "mixed" finds no UVs, the triangle finds none (its UV file has
# no faces), the rotated quad finds its own: red exactly in the first two. The merged file
# is the same with or without a picture.
for row in "mixed yes" "triangle yes" "rotated no"; do
  read -r name red <<<"$row"
  rm -f merged.obj picture.png
  run --preview picture.png "$name-sculpt.obj" "$name-uv.obj" merged.obj
  if expect_code 0 "picture of $name"; then
    if ! cmp -s "$name-expected.obj" merged.obj; then fail "picture of $name: merged file differs"
    elif [ "$(wc -l <out.txt)" -ne 1 ]; then fail "picture of $name: not one summary line"; cat out.txt
    elif expect_picture picture.png 1536 512 "$red" "picture of $name"; then pass; fi
  fi
done

# The keep-everything mode draws the same faces red: its output differs, its picture's red
# does not; a picture it cannot write fails the run after the output is in place.
for row in "mixed yes" "rotated no"; do
  read -r name red <<<"$row"
  rm -f merged.obj picture.png
  run --preserve --preview picture.png "$name-sculpt.obj" "$name-uv.obj" merged.obj
  expect_code 0 "--preserve picture of $name" && [ -s merged.obj ] \
    && expect_picture picture.png 1536 512 "$red" "--preserve picture of $name" && pass
done
# A corner beyond the float range: the face without UVs still takes its red pixel, in both
# modes (its first corner far, so that every triangle of the quad meets it). The plain run
# has that face alone; the keep-everything run has a square that finds its UVs beside it.
far='v 1e39 0 0\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1 4/1\n'
printf "$far" >far-plain.obj
printf "${far}f 2/1 3/1 4/1 5/1\n" >far-preserve.obj
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n' >far-uv.obj
for mode in plain preserve; do
  rm -f merged.obj picture.png
  flag=()
  [ $mode = preserve ] && flag=(--preserve)
  run "${flag[@]}" --preview picture.png far-$mode.obj far-uv.obj merged.obj
  expect_code 0 "$mode picture of a corner beyond the float range" \
    && expect_picture picture.png 1536 512 yes "$mode picture of a corner beyond the float range" && pass
done

# A grid whose right half was bent since its UV work: with --topology the bent half is found
# through the mesh and drawn teal (red under 80, green and blue well above it), and no face
# is red; without it, the bent half is red and nothing teal.
teal() {
  stream -map rgb -storage-type char "$1" - | od -An -v -tu1 -w3 |
    awk '$1 < 80 && $2 > $1 + 40 && $3 > $1 + 40 { n++ } END { print n + 0 }'
}
awk 'BEGIN {
  n = 6
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "v %d %d 0\n", i, j
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "vt %.4f %.4f\n", i / n, j / n
  for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
    a = j * (n + 1) + i + 1
    printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, a + 1, a + 1, a + n + 2, a + n + 2, a + n + 1, a + n + 1
  }
}' >bent-uv.obj
awk '/^v / && $2 > 3 { $4 = ($2 - 3) * 0.5 } { print }' bent-uv.obj >bent-sculpt.obj
for row in "--topology no 1" "none yes 0"; do
  read -r flag red tealed <<<"$row"
  rm -f merged.obj picture.png
  flags=(--preserve)
  [ "$flag" = none ] || flags+=("$flag")
  run "${flags[@]}" --preview picture.png bent-sculpt.obj bent-uv.obj merged.obj
  if expect_code 0 "bent grid picture ($flag)" \
      && expect_picture picture.png 1536 512 "$red" "bent grid picture ($flag)"; then
    n=$(teal picture.png)
    if [ "$tealed" = 1 ] && [ "$n" -eq 0 ]; then fail "bent grid picture ($flag): no teal pixel"
    elif [ "$tealed" = 0 ] && [ "$n" -ne 0 ]; then fail "bent grid picture ($flag): $n teal pixels"
    else pass; fi
  fi
done

rm -f merged.obj
run --preserve --preview no/such/dir/p.png mixed-sculpt.obj mixed-uv.obj merged.obj
if expect_code 1 "--preserve picture in a missing directory"; then
  if grep -qF "no/such/dir/p.png: cannot be written" err.txt && [ -s merged.obj ]; then pass
  else fail "--preserve picture in a missing directory"; sed 's/^/  /' err.txt; fi
fi

# Coordinates at and beyond the ends of the float range (beyond: infinite in the plain
# mode), and texture coordinates there too: both modes draw them. Positions that far out
# go through the plain mode only here; the keep-everything mode's matching of them is
# tested on its own.
printf 'v -1e308 0 0\nv 1e308 0 0\nv 0 -3.4e38 3.4e38\nv 3.4e38 3.4e38 0\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 1e308 -1e308\nvt 3.4e38 -3.4e38\nvt 1e30 0.5\nvt 0.5 0.5\nf 1/1 2/2 3/3 4/4\nf 3/1 4/2 5/3 6/4\nf 5/1 6/2 7/3 8/4\n' >far-sculpt.obj
printf 'v 0 0 0\nvt 1e308 -1e308\nvt 3.4e38 -3.4e38\nvt 1e30 0.5\nvt 0.5 0.5\nf 5/4 6/3 7/2 8/1\n' >far-uv.obj
rm -f merged.obj picture.png
run --preview picture.png far-sculpt.obj far-uv.obj merged.obj
expect_code 0 "picture of coordinates at the ends of the float range" \
  && expect_picture picture.png 1536 512 yes "picture of coordinates at the ends of the float range" && pass
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 1e308 -1e308\nvt 0.5 0.5\nf 1/1 2/2 3/1\nf 1/1 2/2 3/1 4/2\n' >far-near-sculpt.obj
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 1e308 -1e308\nvt 3.4e38 -3.4e38\nvt 1e30 0.5\nvt 0.5 0.5\nf 1/4 2/3 3/2 4/1\n' >far-near-uv.obj
rm -f merged.obj picture.png
run --preserve --preview picture.png far-near-sculpt.obj far-near-uv.obj merged.obj
expect_code 0 "--preserve picture of texture coordinates at the ends of the float range" \
  && expect_picture picture.png 1536 512 yes "--preserve picture of texture coordinates far out" && pass

# Both spellings, a chosen size, options after the paths, and a picture replacing an
# older file with nothing left beside it.
mkdir -p pictures
printf 'old\n' >pictures/p.png
run mixed-sculpt.obj mixed-uv.obj merged.obj --preview-size=300x200 --preview=pictures/p.png
if expect_code 0 "--preview=FILE --preview-size=WxH" \
   && expect_picture pictures/p.png 300 200 yes "--preview-size 300x200"; then
  if [ "$(ls pictures)" = p.png ]; then pass; else fail "files left beside the picture: $(ls pictures | tr '\n' ' ')"; fi
fi
run --preview-size 16x4000 --preview tall.png -- mixed-sculpt.obj mixed-uv.obj merged.obj
expect_code 0 "smallest width" && expect_picture tall.png 16 4000 yes "16x4000" && pass

# Usage errors: exit 2, the usage text, and nothing written.
for args in "--preview" "--preview-size 300x200" "--preview-size" \
            "--preview p.png --preview-size 15x100" "--preview p.png --preview-size 100x8193" \
            "--preview p.png --preview-size 100" "--preview p.png --preview-size 100x100x" \
            "--preview p.png --preview-size x100" "--preview p.png --preview-size +100x100" \
            "--preview p.png --preview-size 0100x0" "--preview= " \
            "--preview merged.obj" "--preview ./mixed-uv.obj" "--preview pictures/../mixed-sculpt.obj"; do
  rm -f merged.obj p.png
  cp "$data/golden/mixed/sculpt.obj" mixed-sculpt.obj
  # shellcheck disable=SC2086
  run $args mixed-sculpt.obj mixed-uv.obj merged.obj
  if expect_code 2 "usage '$args'"; then
    if ! grep -q "usage:" err.txt; then fail "usage '$args': no usage text"
    elif [ -e merged.obj ] || [ -e p.png ]; then fail "usage '$args': something written"
    elif ! cmp -s "$data/golden/mixed/sculpt.obj" mixed-sculpt.obj; then fail "usage '$args': input changed"
    else pass; fi
  fi
done

# A picture that cannot be written fails the run after the merged file is in place.
rm -f merged.obj
run --preview no/such/dir/p.png mixed-sculpt.obj mixed-uv.obj merged.obj
if expect_code 1 "picture in a missing directory"; then
  if ! grep -qF "Something went wrong :(" err.txt || ! grep -qF "saving the preview" err.txt; then
    fail "picture in a missing directory: stderr"; sed 's/^/  /' err.txt
  elif ! cmp -s mixed-expected.obj merged.obj; then fail "picture in a missing directory: merged file not in place"
  else pass; fi
fi

# The picture is drawn in bands on every core: the same bytes whatever VELTRANO_THREADS
# says, on a bumpy sheet dense enough for many faces under a pixel, with faces missing
# from its UV file alone and in a block, in both modes.
awk 'BEGIN {
  n = 90
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++)
    printf "v %.5f %.5f %.5f\n", sin(1.4 * (2 * i / n - 1)), 2 * j / n - 1, cos(1.4 * (2 * i / n - 1)) + 0.1 * sin(9 * j / n)
  for (j = 0; j <= n; j++) for (i = 0; i <= n; i++) printf "vt %.4f %.4f\n", i / n, j / n
  for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
    a = j * (n + 1) + i + 1
    printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, a + 1, a + 1, a + n + 2, a + n + 2, a + n + 1, a + n + 1
  }
}' >sheet-sculpt.obj
awk '/^f / { k++; if (k == 77 || k == 4001 || (k > 6000 && k <= 6400 && k % 90 < 20)) next } { print }' \
  sheet-sculpt.obj >sheet-uv.obj
for mode in plain preserve; do
  flag=()
  [ $mode = preserve ] && flag=(--preserve)
  same=yes
  rm -f one.png
  for threads in 1 2 3 8 ""; do
    rm -f picture.png
    VELTRANO_THREADS=$threads run "${flag[@]}" --preview-size 900x300 --preview picture.png \
      sheet-sculpt.obj sheet-uv.obj merged.obj
    expect_code 0 "$mode sheet picture on ${threads:-all} threads" || { same=no; break; }
    if [ ! -f one.png ]; then
      cp picture.png one.png
    elif ! cmp -s one.png picture.png; then
      fail "$mode sheet picture on ${threads:-all} threads: other bytes than on one"; same=no
    fi
  done
  [ $same = yes ] && expect_picture picture.png 900 300 yes "$mode sheet picture" && pass
done

# Devices are written in place: a full disk is the usual raised failure (after the merged
# file is in place), and a picture piped out of standard output arrives whole, with the
# summary moved out of its way. The Windows program has neither.
case "${cli[${#cli[@]}-1]}" in
  *.exe) ;;
  *)
    rm -f merged.obj
    run --preview /dev/full mixed-sculpt.obj mixed-uv.obj merged.obj
    if expect_code 3 "picture onto /dev/full"; then
      if ! grep -qF "Disk full while accessing /dev/full." err.txt; then fail "picture onto /dev/full: stderr"; sed 's/^/  /' err.txt
      elif ! cmp -s mixed-expected.obj merged.obj; then fail "picture onto /dev/full: merged file not in place"
      else pass; fi
    fi
    "${cli[@]}" --preview /dev/stdout mixed-sculpt.obj mixed-uv.obj merged.obj 2>err.txt | cat >piped.png
    if grep -qF "3 of them with UVs" err.txt && expect_picture piped.png 1536 512 yes "picture into a pipe"; then
      pass
    else
      fail "picture into a pipe"; sed 's/^/  /' err.txt
    fi
    ;;
esac

cli_summary
