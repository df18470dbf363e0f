#!/usr/bin/env bash
# Checks the release packages as a user would meet them, after scripts/release.sh: each is
# unpacked into an empty folder; the Linux veltrano-cli merges the packed example pair, and
# under Wine the packed veltrano-cli.exe makes the same bytes; the window program shows its
# window; every program is of the right kind and needs nothing beyond the system (glibc;
# the DLLs of release/system-dlls.txt); the documents are there, name the version and the
# licence, and the notices carry the licence of everything the builds say each program
# contains. Prints "N passed, N failed".
#   tests/release/check.sh [DIST_DIR]     (default dist/)
# The builds' own account of the packages is read from build-release-linux/ and
# build-release-win64/ (release/programs.txt, release/third-party.txt).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=$(cd "${1:-$root/dist}" && pwd) || exit 1
linux_build=$root/build-release-linux
windows_build=$root/build-release-win64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
pass() { passed=$((passed + 1)); }
check() { # WHAT COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

# What the build was configured with: the one place the version and the licence are set.
header=$linux_build/generated/veltrano_version.h
version=$(sed -n 's/^#define VELTRANO_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
licence=$(sed -n 's/^#define VELTRANO_LICENCE_NAME "\(.*\)"$/\1/p' "$header")
[ -n "$version" ] && [ -n "$licence" ] || { echo "no version or licence in $header"; exit 1; }
linux_name=Veltrano-$version-linux-x86_64
windows_name=Veltrano-$version-windows-x64

# --- the packages, their checksums, the README's word on them --------------------------
for name in "$linux_name.tar.gz" "$windows_name.zip"; do
  check "$name is in $dist with its checksum" \
    bash -c 'cd "$1" && sha256sum --quiet -c "$2.sha256"' _ "$dist" "$name"
  check "README.md names $name" grep -qF "$name" "$root/README.md"
done

# Unpacks ARCHIVE into an empty folder and checks that it holds exactly the files listed,
# all in a folder named like the package; leaves that folder in $unpacked.
unpack() {
  local archive=$1 name=$2 into got want
  shift 2
  into=$work/$name.unpacked
  unpacked=$into/$name
  mkdir "$into"
  (cd "$into" && cmake -E tar xf "$archive") || { fail "$archive does not unpack"; return 1; }
  got=$(cd "$into" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  want=$(printf "$name/%s\n" "$@" | LC_ALL=C sort)
  if [ "$got" = "$want" ]; then pass; else
    fail "$archive holds other files than expected:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/  /'
  fi
}
documents=(README.txt LICENSE THIRD-PARTY-NOTICES.txt examples/sculpt.obj examples/uv.obj)
unpack "$dist/$linux_name.tar.gz" "$linux_name" veltrano-cli "${documents[@]}"
linux=$unpacked
mapfile -t windows_programs < <(tr -d '\r' <"$windows_build/release/programs.txt")
# The 64-bit command line and the 32-bit dialog always; the window program once it is built.
for program in veltrano-cli.exe Veltrano.exe; do
  check "the Windows build ships $program" grep -qx "$program" "$windows_build/release/programs.txt"
done
# The window program comes with its help page, which it opens beside itself.
windows_documents=("${documents[@]}")
if printf '%s\n' "${windows_programs[@]}" | grep -qx VeltranoStudio.exe; then
  windows_documents+=(VeltranoStudio-help.txt)
fi
unpack "$dist/$windows_name.zip" "$windows_name" "${windows_programs[@]}" "${windows_documents[@]}"
windows=$unpacked
[ -d "$linux" ] && [ -d "$windows" ] || { echo "$passed passed, $failed failed"; exit 1; }

# --- the documents ------------------------------------------------------------------------
# Text without carriage returns, to compare the Windows package's CR LF documents.
plain() { tr -d '\r' <"$1"; }
no_carriage_return() { ! grep -q $'\r' "$1"; }
for dir in "$linux" "$windows"; do
  what=$(basename "$dir")
  check "$what: LICENSE is the project's" cmp -s <(plain "$dir/LICENSE") "$root/LICENSE"
  check "$what: LICENSE is the $licence licence" grep -q "^$licence License" "$dir/LICENSE"
  for text in "Veltrano $version" "Exit codes" "$licence licence" "THIRD-PARTY-NOTICES.txt" \
    veltrano-cli Veltrano.exe; do
    check "$what: README.txt mentions '$text'" grep -qF -- "$text" "$dir/README.txt"
  done
  if [ -f "$dir/VeltranoStudio.exe" ]; then
    check "$what: README.txt mentions VeltranoStudio.exe" grep -qF VeltranoStudio.exe "$dir/README.txt"
    help=$dir/VeltranoStudio-help.txt
    for text in "Veltrano Studio $version" "Keep everything" "Tolerance" "F1"; do
      check "$what: VeltranoStudio-help.txt mentions '$text'" grep -qF -- "$text" "$help"
    done
    check "$what: VeltranoStudio-help.txt has CR LF line ends" \
      test "$(grep -c $'\r$' "$help")" = "$(wc -l <"$help")"
  fi
  for example in sculpt.obj uv.obj; do
    check "$what: examples/$example is the project's" \
      cmp -s "$dir/examples/$example" "$root/examples/$example"
  done
done
# Notepad before Windows 10 shows a text file with bare LF line ends as one long line.
for doc in README.txt LICENSE THIRD-PARTY-NOTICES.txt; do
  check "Windows $doc has CR LF line ends" \
    test "$(grep -c $'\r$' "$windows/$doc")" = "$(wc -l <"$windows/$doc")"
  check "Linux $doc has LF line ends" no_carriage_return "$linux/$doc"
done

# The notices: for each library of others a build says its programs contain (a line
# "NAME<tab>PACKAGE<tab>PROGRAMS" of its third-party.txt), a section headed NAME that names
# the programs and holds the package's copyright file unchanged.
heavy_rule=$(printf '=%.0s' {1..80})
light_rule=$(printf -- '-%.0s' {1..80})
notices_part() { # NOTICES NAME head|body: the lines of NAME's section above or below its rule
  plain "$1" | awk -v name="$2" -v want="$3" -v heavy="$heavy_rule" -v light="$light_rule" '
    $0 == heavy { state = "heading"; next }
    state == "heading" { state = ($0 == name) ? "head" : "other"; next }
    state == "head" && $0 == light { state = "body"; next }
    state == want { print }'
}
for pair in "$linux:$linux_build" "$windows:$windows_build"; do
  dir=${pair%%:*}
  build=${pair#*:}
  what=$(basename "$dir")
  manifest=$build/release/third-party.txt
  check "$what: the build names the code of others its programs contain" test -s "$manifest"
  while IFS=$'\t' read -r name package programs; do
    copyright=/usr/share/doc/$package/copyright
    if cmp -s <(notices_part "$dir/THIRD-PARTY-NOTICES.txt" "$name" body) "$copyright"; then pass; else
      fail "$what: THIRD-PARTY-NOTICES.txt lacks $name with $copyright unchanged"
    fi
    head=$(notices_part "$dir/THIRD-PARTY-NOTICES.txt" "$name" head)
    check "$what: the notice of $name names its programs and package" \
      test "$head" = "In: $programs"$'\n'"From Debian's package $package:"
  done <"$manifest"
done
# Whatever the walks found, the two libraries the command line compiles in today must be
# among it: a walk that finds nothing must not pass for one that found all.
for library in fast_float stb; do
  check "the Linux notices cover $library" grep -q "^$library"$'\t' "$linux_build/release/third-party.txt"
  check "the Windows notices cover $library" grep -q "^$library"$'\t' "$windows_build/release/third-party.txt"
done

# --- the Linux program -----------------------------------------------------------------
cli=$linux/veltrano-cli
needed=$(objdump -p "$cli" | awk '$1 == "NEEDED" { print $2 }' | LC_ALL=C sort | tr '\n' ' ')
check "veltrano-cli needs only glibc (needs: $needed)" \
  test "$needed" = "ld-linux-x86-64.so.2 libc.so.6 libm.so.6 "
newest=$(objdump -T "$cli" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -Vu | tail -n 1)
floor=$(sed -n 's/.*glibc \([0-9.]*\) or later.*/\1/p' "$linux/README.txt" | head -n 1)
check "veltrano-cli needs glibc $newest, README.txt says $floor or later" test "$newest" = "$floor"
(
  cd "$linux" || exit 1
  env -i PATH=/usr/bin:/bin ./veltrano-cli --version >"$work/linux-version.txt" 2>&1
  env -i PATH=/usr/bin:/bin ./veltrano-cli examples/sculpt.obj examples/uv.obj merged.obj \
    >"$work/linux-summary.txt" 2>&1
)
check "veltrano-cli --version names version $version" grep -qx "veltrano-cli $version" "$work/linux-version.txt"
check "veltrano-cli --version names the licence" grep -qx "licence: $licence" "$work/linux-version.txt"
faces=$(grep -c '^f ' "$root/examples/sculpt.obj")
check "veltrano-cli merges the example pair: $(cat "$work/linux-summary.txt")" \
  grep -qF "$faces faces, $faces of them with UVs" "$work/linux-summary.txt"

# --- the Windows programs --------------------------------------------------------------
system_dll() { grep -v '^#' "$root/release/system-dlls.txt" | grep -qx -- "$1"; }
for program in "${windows_programs[@]}"; do
  exe=$windows/$program
  # The dialog is the 32-bit program; everything else in the package is 64-bit.
  if [ "$program" = Veltrano.exe ]; then kind=pei-i386 objdump=i686-w64-mingw32-objdump
  else kind=pei-x86-64 objdump=x86_64-w64-mingw32-objdump; fi
  check "$program is $kind" bash -c '"$1" -f "$2" | grep -q "file format $3\$"' _ "$objdump" "$exe" "$kind"
  for dll in $("$objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }'); do
    check "$program imports $dll, which every Windows has" system_dll "$dll"
  done
  # A version record, when the program has one, gives the project version.
  if strings -el "$exe" | grep -qx FileVersion; then
    check "$program: version record $version" \
      test "$(strings -el "$exe" | grep -A1 -x FileVersion | tail -n 1)" = "$version"
  else
    fail "$program has no version record"
  fi
done
if [ -f "$windows/VeltranoStudio.exe" ]; then
  # Its About box (the window menu's last item) shows this text as it stands.
  check "VeltranoStudio.exe: About names the $licence licence" \
    grep -qaF "Licence: $licence (see LICENSE and THIRD-PARTY-NOTICES.txt)" "$windows/VeltranoStudio.exe"
fi
check "Veltrano.exe is still large-address-aware" \
  cmake "-DFILES=$windows/Veltrano.exe" -P "$root/tests/large_address_aware.cmake" >/dev/null

wine_run=$root/scripts/wine-run.sh
(
  cd "$windows" || exit 1
  "$wine_run" veltrano-cli.exe --version 2>&1 | tr -d '\r' >"$work/windows-version.txt"
  "$wine_run" veltrano-cli.exe 'examples\sculpt.obj' 'examples\uv.obj' merged.obj >/dev/null 2>&1
)
check "veltrano-cli.exe --version names version $version" \
  grep -qx "veltrano-cli $version" "$work/windows-version.txt"
check "veltrano-cli.exe --version names the licence" grep -qx "licence: $licence" "$work/windows-version.txt"
check "veltrano-cli.exe makes the same bytes from the example pair as veltrano-cli" \
  cmp "$linux/merged.obj" "$windows/merged.obj"

if [ -f "$windows/VeltranoStudio.exe" ]; then
  # Started on a display of its own, next to a small program that waits (at most a minute)
  # for its top-level window; leaving the display ends every Wine process on it.
  finder=$work/find_window.exe
  if x86_64-w64-mingw32-g++-posix -O2 -static -o "$finder" "$root/tests/release/find_window.cpp" \
    -luser32; then
    (
      cd "$windows" || exit 1
      timeout 300 "$root/scripts/xvfb-run.sh" bash -c \
        '"$1" VeltranoStudio.exe & "$1" "$2" "Veltrano Studio" 60' _ "$wine_run" "$finder"
    ) >"$work/studio.txt" 2>&1
    status=$?
    if [ $status -eq 0 ]; then pass; else
      fail "VeltranoStudio.exe shows no window titled 'Veltrano Studio' (exit $status):"
      sed 's/^/  /' "$work/studio.txt"
    fi
  else
    fail "the window finder does not build"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
