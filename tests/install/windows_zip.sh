#!/usr/bin/env bash
# The Windows zip as `cpack` makes it in the Windows build: its name
# and its one folder, the files in it, the program stripped, the manual page
# as plain text with CR LF line ends, and the zip's program, run under wine
# in quiet mode on the demo BBS (with the BBS's configuration and with the
# zip's sample configuration), writes the Linux build's headers byte for
# byte. Skipped without unzip.
# Usage: windows_zip.sh CPACK BUILD_DIR WINE OBJDUMP LINUX_KORVIDEN LINUX_SAMPLE_BBS
. "$(dirname "$0")/common.sh"
cpack=$1
build=$2
wine=$3
objdump=$4
korviden=$(realpath "$5")
sample_bbs=$(realpath "$6")
command -v unzip >/dev/null || skip "unzip is missing (Debian: apt-get install unzip)"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=korviden-$version-windows-x64
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1
check "cpack succeeds" [ $? = 0 ]
zip=$work/out/$name.zip
check "zip named $name.zip" [ -f "$zip" ]
[ -f "$zip" ] || { cat "$work/cpack.log" >&2; finish; exit; }

unzip -Z1 "$zip" | sort >"$work/contents"
printf '%s\n' "$name/LICENSE" "$name/README.md" "$name/korviden.exe" "$name/korviden.txt" \
  "$name/pellmore.cfg.example" "$name/korviden-areas.schema.json" | sort >"$work/expected"
check "zip holds its folder with the program, manual, licence, README, sample, JSON schema" \
  cmp -s "$work/contents" "$work/expected"
diff "$work/expected" "$work/contents" >&2
unzip -q "$zip" -d "$work/unpacked"
folder=$work/unpacked/$name
exe=$folder/korviden.exe

# Every text of the zip in CR LF, as Notepad and cmd's `type` want them.
for file in LICENSE README.md doc/pellmore.cfg.example doc/korviden-areas.schema.json; do
  check "$(basename "$file") is the source's with CR LF line ends" \
    cmp -s "$folder/$(basename "$file")" <(sed 's/\r$//; s/$/\r/' "$root/$file")
done
for file in "$folder"/*; do
  [ "$file" = "$exe" ] && continue
  check "$(basename "$file"): every line ends in CR LF, none in LF alone" \
    [ -s "$file" -a "$(grep -c $'\r$' "$file")" = "$(wc -l <"$file")" ]
  check "$(basename "$file"): no CR without its LF" \
    [ "$(tr -cd '\r' <"$file" | wc -c)" = "$(wc -l <"$file")" ]
done
check "the program is stripped" [ -z "$("$objdump" -h "$exe" | grep -E '\.debug|\.symtab')" ]
check "the program is stripped of its symbol table" grep -q 'symbols stripped' <<<"$("$objdump" -p "$exe")"
text=$folder/korviden.txt
check "the manual page is plain text (no escapes, no backspaces)" \
  [ -z "$(LC_ALL=C grep -n $'[\b\x1b]' "$text")" ]
# The Windows reading: what a Windows sysop runs and finds, nothing that
# only Linux has.
tr -d '\r' <"$text" | tr '\n' ' ' | sed 's/  */ /g' >"$work/manual"  # one line
for word in 'schtasks /create' '%ERRORLEVEL%' 'STATUS_CONTROL_C_EXIT' 'Ctrl-Break' \
  "C:\\$name\\korviden.exe" 'pellmore.cfg.example, beside korviden.exe' \
  'Drive letters are the real drives'; do
  check "the manual tells: $word" grep -qF -- "$word" "$work/manual"
done
for word in /dev/tty /usr/ cron ulimit SIGTERM SIGHUP 'Ctrl-Z gives' TERM LC_ALL 'is not mapped'; do
  check "the manual does not tell: $word" [ -z "$(grep -F -- "$word" "$work/manual")" ]
done
check "the manual page is korviden(1) of version $version" \
  grep -q "^korviden $version" <<<"$(tr -d '\r' <"$text" | tail -1 | sed 's/^ *//')"

# Quiet runs under wine: the Linux build's headers and standard output.
export WINEDEBUG=-all  # wine's own notes would land in the program's standard error
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
run_exe() {  # run_exe DIR CONFIG: a quiet run of the zip's program in DIR, drive C: being DIR
  (cd "$1" && KORVIDEN_DRIVE_C="$(windows_path "$1")" "$wine" "$exe" "$2" -q </dev/null \
    >"$1.out" 2>"$1.err")
}
make_demo "$sample_bbs" "$work/linux"
run_quiet "$korviden" "$work/linux" pellmore
make_demo "$sample_bbs" "$work/windows"
run_exe "$work/windows" pellmore
check "the zip's program's quiet run exits 0" [ $? = 0 ]
check "the zip's program writes the Linux build's headers" same_headers "$work/linux" "$work/windows"
check "the zip's program's output is the Linux build's" cmp -s "$work/linux.out" "$work/windows.out"
check "the zip's program writes nothing to stderr" [ ! -s "$work/windows.err" ]
make_demo "$sample_bbs" "$work/sample"
rm "$work/sample/PELLMORE.CFG"
cp "$folder/pellmore.cfg.example" "$work/sample/"
run_exe "$work/sample" pellmore.cfg.example
check "the zip's sample configuration gives the Linux build's headers" \
  same_headers "$work/linux" "$work/sample"

# As a Windows sysop follows them: the zip unpacked into C:\ of this run's
# own wine prefix, the demo BBS in C:\BBS with its configuration in the
# headers' folder C:\BBS\LISTS, and then, run by wine's cmd as written,
# the commands of the README's "On Windows: the zip" and the command of the
# manual's Task Scheduler line (wine's schtasks has no /sc, /query or /run,
# so its command runs as the scheduler would start it: cmd with the words
# after /tr).
drive_c=${WINEPREFIX:-}/drive_c
if [ -n "${WINEPREFIX:-}" ] && [ -d "$drive_c" ]; then
  rm -rf "$drive_c/BBS" "$drive_c/$name"
  unzip -q "$zip" -d "$drive_c"
  make_demo "$sample_bbs" "$work/c"
  cp -r "$work/c/BBS" "$drive_c/"
  mkdir "$drive_c/BBS/LISTS"
  cp "$work/c/PELLMORE.CFG" "$drive_c/BBS/LISTS/"
  # The README's commands: the indented lines of its section after "cd /d".
  awk '/^### On Windows: the zip/ {on = 1; next} /^#/ {on = 0}
    on && /^    cd \/d / {block = 1} block && !/^    / {exit} block {print substr($0, 5)}' \
    "$root/README.md" >"$work/readme.cmd"
  check "the README has commands for cmd" [ "$(wc -l <"$work/readme.cmd")" -ge 2 ]
  for program in $(grep -oE '^C:\\[^ ]+\.exe' "$work/readme.cmd" | tr '\\' /); do
    check "the README's program $program is in the zip" grep -qxF -- "${program#C:/}" "$work/contents"
  done
  sed 's/$/\r/' "$work/readme.cmd" >"$drive_c/readme.cmd"
  (cd "$work" && "$wine" cmd /c 'C:\readme.cmd' </dev/null >"$work/readme.out" 2>"$work/readme.err")
  check "the README's commands end with status 0" [ $? = 0 ]
  check "the README's commands print status 0 last" \
    [ "$(tr -d '\r' <"$work/readme.out" | grep -v '^$' | tail -1)" = 0 ]
  check "the README's commands write the Linux build's headers into C:\BBS\LISTS" \
    same_headers "$work/linux" "$drive_c/BBS/LISTS"
  rm -f "$drive_c"/BBS/LISTS/*.HDR
  # The manual's /tr "...": the line after the one that ends in ^.
  task=$(tr -d '\r' <"$text" | grep -A1 'schtasks /create' | sed -n 's/^ *\/tr "\(.*\)"$/\1/p')
  check "the manual's Task Scheduler line runs cmd /c ($task)" grep -q '^cmd /c ' <<<"$task"
  read -ra words <<<"$task"
  (cd "$work" && "$wine" "${words[@]}" </dev/null >"$work/task.out" 2>"$work/task.err")
  check "the task's command ends with status 0" [ $? = 0 ]
  check "the task's command writes the Linux build's headers into C:\BBS\LISTS" \
    same_headers "$work/linux" "$drive_c/BBS/LISTS"
  check "the task's diagnostics go to korviden.log, empty after a good run" \
    [ -f "$drive_c/BBS/LISTS/korviden.log" -a ! -s "$drive_c/BBS/LISTS/korviden.log" ]
  check "the task writes nothing to its own output" [ ! -s "$work/task.out" ]
  rm -rf "$drive_c/BBS" "$drive_c/$name" "$drive_c/readme.cmd"
else
  check "a wine prefix of this run's own (WINEPREFIX) to unpack the zip into" false
fi

finish
