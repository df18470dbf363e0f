#!/usr/bin/env bash
# End-to-end tests of file names beyond ASCII: folders and files in Cyrillic, CJK, emoji and
# accented Latin reach the very files they name, whatever the Windows code page holds; no
# name turns into a look-alike of another; names that differ in case only are one file
# on Windows. Usage: unicode_names_test.sh DATA_DIR COMMAND... (as cli_test.sh); the
# names reach a Windows program whole only from a UTF-8 locale (LANG=C.UTF-8).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh" "$@"

windows=0
case "${cli[${#cli[@]}-1]}" in *.exe) windows=1 ;; esac

plain=$data/golden/mixed
keep=$data/preserve/normals-crlf

# --- each kind of name as a folder and as a file, both modes: the bytes the ASCII names give
rm -rf ascii && mkdir ascii
cp "$plain/sculpt.obj" ascii/plain-sculpt.obj
cp "$plain/uv.obj" ascii/plain-uv.obj
cp "$keep/sculpt.obj" ascii/keep-sculpt.obj
cp "$keep/uv.obj" ascii/keep-uv.obj
run ascii/plain-sculpt.obj ascii/plain-uv.obj ascii/plain-out.obj
expect_code 0 "plain, ASCII names" || exit 1
run --preserve ascii/keep-sculpt.obj ascii/keep-uv.obj ascii/keep-out.obj
expect_code 0 "keep-everything, ASCII names" || exit 1

for name in 'Модели' '模型' '😀🎨' 'Ä é ñ ø'; do
  rm -rf "$name" && mkdir "$name"
  cp ascii/*-sculpt.obj ascii/*-uv.obj "$name/"
  run "$name/plain-sculpt.obj" "$name/plain-uv.obj" "$name/$name.obj"
  if expect_code 0 "plain in $name"; then
    if cmp -s ascii/plain-out.obj "$name/$name.obj"; then pass; else fail "plain in $name: output differs"; fi
  fi
  run --preserve --report "$name/$name.json" "$name/keep-sculpt.obj" "$name/keep-uv.obj" \
    "$name/$name-kept.obj"
  if expect_code 0 "keep-everything in $name" \
    && expect_text out.txt "$name/$name-kept.obj: 2 faces, 1 of them with UVs from $name/keep-uv.obj" \
      "summary in $name"; then
    if cmp -s ascii/keep-out.obj "$name/$name-kept.obj" && [ -s "$name/$name.json" ]; then pass
    else fail "keep-everything in $name: output differs or no report"; fi
  fi
  # Nothing beside them: each output is where it was named, and only there.
  count=$(find "$name" -type f | wc -l)
  if [ "$count" -eq 7 ]; then pass; else fail "in $name: $count files, expected 7"; ls -la "$name"; fi
  # A failure names the file as it was given.
  run "$name/missing.obj" "$name/plain-uv.obj" "$name/never.obj"
  expect_code 1 "missing input in $name" \
    && expect_text err.txt "loading the sculpt mesh failed: $name/missing.obj" "missing input in $name" \
    && [ ! -e "$name/never.obj" ] && pass
done

# --- no look-alike: "Ω" is not "O", whatever the code page would make of it -------------
cp ascii/keep-sculpt.obj s.obj
cp ascii/keep-uv.obj u.obj
echo PRECIOUS >O.obj
run --preserve s.obj u.obj Ω.obj
if expect_code 0 "Ω.obj" && expect_text out.txt "Ω.obj: 2 faces" "Ω.obj summary"; then
  if [ "$(cat O.obj)" = PRECIOUS ] && cmp -s ascii/keep-out.obj Ω.obj; then pass
  else fail "Ω.obj: O.obj was touched or Ω.obj is not the output"; fi
fi
echo PRECIOUS >o.obj
run ascii/plain-sculpt.obj ascii/plain-uv.obj ø.obj
if expect_code 0 "ø.obj"; then
  if [ "$(cat o.obj)" = PRECIOUS ] && cmp -s ascii/plain-out.obj ø.obj; then pass
  else fail "ø.obj: o.obj was touched or ø.obj is not the output"; fi
fi

# --- case beyond ASCII: on Windows ä.obj and Ä.obj are one file ------------------------
rm -f ä.obj Ä.obj
run --preserve --report ä.obj s.obj u.obj Ä.obj
if [ "$windows" = 1 ]; then
  expect_code 2 "ä/Ä" && expect_text err.txt "is the same file as OUT.obj" "ä/Ä" \
    && [ ! -e ä.obj ] && [ ! -e Ä.obj ] && pass
  # An output named in another case over an input is the input (allowed for the sculpt).
  cp ascii/keep-sculpt.obj Модель.obj
  run --preserve --report МОДЕЛЬ.obj Модель.obj u.obj out.obj
  expect_code 2 "report over the sculpt in another case" && [ ! -e out.obj ] && pass
else
  # Two names, two files.
  expect_code 0 "ä/Ä apart" && [ -s ä.obj ] && [ -s Ä.obj ] && pass
fi

cli_summary
