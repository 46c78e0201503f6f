#!/usr/bin/env bash
# The Windows zip as `cpack` makes it in the Windows build: its name
# and its one folder (korviden, the same at every version), the files in
# it, the program stripped, the manual page as plain text with CR LF line
# ends, and the zip's program, run under wine in quiet mode on the demo BBS
# (with the BBS's configuration and with the zip's sample configuration),
# writes the Linux build's headers byte for byte. Then the commands of the
# zip's README.txt and the examples of its manual, run by wine's cmd as
# written. Skipped without unzip.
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
folder_name=korviden
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1
check "cpack succeeds" [ $? = 0 ]
zip=$work/out/$name.zip
check "zip named $name.zip" [ -f "$zip" ]
[ -f "$zip" ] || { cat "$work/cpack.log" >&2; finish; exit; }

unzip -Z1 "$zip" | sort >"$work/contents"
printf '%s\n' LICENSE README.txt korviden.exe korviden.txt pellmore.cfg.example \
  korviden-areas.schema.json | sed "s|^|$folder_name/|" | sort >"$work/expected"
check "zip holds its folder with the program, manual, licence, README, sample, JSON schema" \
  cmp -s "$work/contents" "$work/expected"
diff "$work/expected" "$work/contents" >&2
unzip -q "$zip" -d "$work/unpacked"
folder=$work/unpacked/$folder_name
exe=$folder/korviden.exe

# Every text of the zip in CR LF, as Notepad and cmd's `type` want them.
for file in LICENSE:LICENSE README.txt:doc/README.windows.txt pellmore.cfg.example:doc/pellmore.cfg.example \
  korviden-areas.schema.json:doc/korviden-areas.schema.json; do
  check "${file%%:*} is the source's ${file#*:} with CR LF line ends" \
    cmp -s "$folder/${file%%:*}" <(sed 's/\r$//; s/$/\r/' "$root/${file#*:}")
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
  "C:\\$folder_name\\korviden.exe" 'pellmore.cfg.example, beside korviden.exe' \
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
# headers' folder C:\BBS\LISTS, a copy of it in D:\BBSCOPY (drive D: made
# for the run), and then every command block of README.txt (lines indented
# by four) and every example of the manual's EXAMPLES run by wine's cmd as
# written. wine's schtasks has no /sc, /query or /run, so a schtasks block
# runs as the scheduler would start the task: cmd with the words after /tr.
# wine's certutil and PowerShell are stubs that print nothing, so the
# checksum commands are not run.
drive_c=${WINEPREFIX:-}/drive_c
if [ -n "${WINEPREFIX:-}" ] && [ -d "$drive_c" ]; then
  rm -rf "$drive_c/BBS" "$drive_c/$folder_name"
  unzip -q "$zip" -d "$drive_c"
  make_demo "$sample_bbs" "$work/c"
  cp -r "$work/c/BBS" "$drive_c/"
  mkdir "$drive_c/BBS/LISTS"
  cp "$work/c/PELLMORE.CFG" "$drive_c/BBS/LISTS/"
  mkdir -p "$work/d/BBSCOPY"
  cp -r "$drive_c/BBS" "$work/d/BBSCOPY/"
  ln -sfn "$work/d" "$WINEPREFIX/dosdevices/d:"
  linux_path() {  # linux_path WINDOWS_PATH: where drive C: or D: keeps it
    local path=${1//\\//}
    case $path in
      [Cc]:*) printf '%s%s' "$drive_c" "${path:2}" ;;
      [Dd]:*) printf '%s%s' "$work/d" "${path:2}" ;;
    esac
  }
  # blocks FILE INDENT: the command blocks of FILE, lines indented by INDENT
  # or more after an empty line, each block on one line of the output with
  # its lines joined by a tab.
  blocks() {
    tr -d '\r' <"$1" | awk -v indent="$2" '
      (block != "" || blank) && substr($0, 1, indent) ~ /^ +$/ && length($0) > indent {
        line = substr($0, indent + 1); sub(/^ +/, " ", line)
        block = block == "" ? substr($0, indent + 1) : block "\t" line; blank = 0; next}
      block != "" {print block; block = ""}
      {blank = ($0 == "")}
      END {if (block != "") print block}'
  }
  # run_block LABEL BLOCK: the block's lines as a batch file run by cmd, or
  # for schtasks the task's command line; the headers it wrote into the
  # folder of its cd /d, which are then removed.
  run_block() {
    local label=$1 block=$2 lines folder task
    lines=$(tr '\t' '\n' <<<"$block")
    folder=$(sed -n 's/^cd \/d \([^ ]*\).*/\1/p; s/.*"cmd \/c cd \/d \([^ ]*\) .*/\1/p' <<<"$lines" | head -n 1)
    check "$label: names its headers' folder ($folder)" [ -n "$folder" ]
    for program in $(grep -oE 'C:\\[^ ]+\.exe' <<<"$lines" | tr '\\' / | sort -u); do
      check "$label: its program $program is the zip's" grep -qxF -- "${program#C:/}" "$work/contents"
    done
    if grep -q '^schtasks /create ' <<<"$lines"; then
      task=$(sed -n 's/.*\/tr "\(.*\)"$/\1/p' <<<"$lines" | head -n 1)
      check "$label: the task runs cmd /c ($task)" grep -q '^cmd /c ' <<<"$task"
      read -ra words <<<"$task"
      (cd "$work" && "$wine" "${words[@]}" </dev/null >"$work/block.out" 2>"$work/block.err")
      check "$label: the task's command ends with status 0" [ $? = 0 ]
      check "$label: the task writes nothing to its own output" [ ! -s "$work/block.out" ]
      log=$(linux_path "$folder")/korviden.log
      check "$label: the task's diagnostics go to korviden.log, empty after a good run" \
        [ -f "$log" -a ! -s "$log" ]
      rm -f "$log"
    else
      sed 's/$/\r/' <<<"$lines" >"$drive_c/block.cmd"
      (cd "$work" && "$wine" cmd /c 'C:\block.cmd' </dev/null >"$work/block.out" 2>"$work/block.err")
      check "$label: ends with status 0" [ $? = 0 ]
      if grep -q '^echo %ERRORLEVEL%$' <<<"$lines"; then
        check "$label: prints status 0 last" \
          [ "$(tr -d '\r' <"$work/block.out" | grep -v '^$' | tail -1)" = 0 ]
      fi
    fi
    check "$label: writes the Linux build's headers into $folder" \
      same_headers "$work/linux" "$(linux_path "$folder")"
    rm -f "$(linux_path "$folder")"/*.HDR
  }
  n=0
  while IFS= read -r block; do
    n=$((n + 1))
    case $block in
      certutil*) echo "note: not run under wine (its certutil and PowerShell print nothing): ${block//$'\t'/; }" ;;
      *) run_block "README.txt block $n" "$block" ;;
    esac
  done < <(blocks "$folder/README.txt" 4)
  check "README.txt has command blocks" [ "$n" -ge 3 ]
  sed -n '/^EXAMPLES/,/^[A-Z]/p' "$text" | sed '1d;$d' >"$work/examples.txt"
  n=0
  while IFS= read -r block; do
    n=$((n + 1))
    run_block "korviden.txt example $n" "$block"
  done < <(blocks "$work/examples.txt" 14)
  check "korviden.txt has examples" [ "$n" -ge 3 ]
  rm -rf "$drive_c/BBS" "$drive_c/$folder_name" "$drive_c/block.cmd" "$WINEPREFIX/dosdevices/d:"
else
  check "a wine prefix of this run's own (WINEPREFIX) to unpack the zip into" false
fi

finish
