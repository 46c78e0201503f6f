#!/usr/bin/env bash
# Quiet runs of korviden.exe (under wine) beside the same runs of the Linux
# build, on the demo BBS and on generated ones: the same exit status, the
# same standard output and error, and the same files afterwards, every
# header byte for byte. Also: sample_bbs.exe makes the same BBS as the
# Linux sample_bbs, and a drive letter maps to the folder that
# KORVIDEN_DRIVE_X names.
# Usage: end_to_end.sh WINE KORVIDEN_EXE SAMPLE_BBS_EXE LINUX_KORVIDEN LINUX_SAMPLE_BBS
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 WINE KORVIDEN_EXE SAMPLE_BBS_EXE LINUX_KORVIDEN LINUX_SAMPLE_BBS" >&2
  exit 2
fi
wine=$1
if ! command -v "$wine" >/dev/null; then
  echo "SKIP: $wine is not installed (Debian: apt-get install wine wine64)"
  exit 77
fi
korviden_exe=$(realpath "$2")
sample_bbs_exe=$(realpath "$3")
korviden=$(realpath "$4")
sample_bbs=$(realpath "$5")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-windows.XXXXXX")
. "$root/tests/tally.sh"
. "$root/tests/known_output.sh"

# The Windows name of a Linux folder: wine's drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# run_both NAME BBSDIR ARGUMENTS...: the BBS copied twice, the Linux build
# run in one copy and the Windows build in the other, each with drive C:
# there; then everything the two runs left is compared.
run_both() {
  run_each "$@"
  compare_runs "$1"
}

# run_each NAME BBSDIR ARGUMENTS...: the two runs of run_both, not compared.
run_each() {
  local name=$1 bbs=$2
  shift 2
  mkdir -p "$work/$name"
  cp -r "$bbs" "$work/$name/linux"
  cp -r "$bbs" "$work/$name/windows"
  run_copies "$name" "$@"
}

# run_copies NAME ARGUMENTS...: the runs of run_each in the copies already
# there, $work/NAME/linux and $work/NAME/windows.
run_copies() {
  local name=$1
  shift
  local linux=$work/$name/linux windows=$work/$name/windows
  # Side by side: an error exit pauses for ten seconds.
  (
    cd "$linux" && KORVIDEN_DRIVE_C="$linux" "$korviden" "$@" </dev/null \
      >"$work/$name/linux.out" 2>"$work/$name/linux.err"
    echo $? >"$work/$name/linux.status"
  ) &
  (
    cd "$windows" && KORVIDEN_DRIVE_C="$(windows_path "$windows")" "$wine" "$korviden_exe" "$@" \
      </dev/null >"$work/$name/windows.out" 2>"$work/$name/windows.err"
    echo $? >"$work/$name/windows.status"
  ) &
  wait
}

# Diagnostics name the run's own folder, in each system's form, and give
# each system's words for the reason: both are set aside.
comparable_diagnostics() {  # comparable_diagnostics NAME SIDE FOLDER
  tr '\\' / <"$work/$1/$2.err" | sed -e "s|$3|<run>|g" \
    -e 's/^\(korviden: [^:]*: [^:]*\): .*$/\1: <reason>/' >"$work/$1/$2.diagnostics"
}

compare_runs() {
  local name=$1 what
  comparable_diagnostics "$name" linux "$work/$name/linux"
  comparable_diagnostics "$name" windows "$(windows_path "$work/$name/windows" | tr '\\' /)"
  for what in status out diagnostics; do
    if cmp -s "$work/$name/linux.$what" "$work/$name/windows.$what"; then
      pass
    else
      fail "$name: the same $what" "Linux: $(head -c 300 "$work/$name/linux.$what" | od -c | head -4)
  Windows: $(head -c 300 "$work/$name/windows.$what" | od -c | head -4)"
    fi
  done
  if diff -r "$work/$name/linux" "$work/$name/windows" >"$work/$name/diff" 2>&1; then
    pass
  else
    fail "$name: the same files afterwards" "$(head -5 "$work/$name/diff")"
  fi
}

# ---- the demo BBS, made by both builders

demo=$work/pellmore
"$sample_bbs" "$root/samples/pellmore.bbs" "$demo" >/dev/null
(cd "$work" && "$wine" "$sample_bbs_exe" "$(windows_path "$root/samples/pellmore.bbs")" \
  "$(windows_path "$work/pellmore.exe")" >/dev/null 2>&1)
if diff -r "$demo" "$work/pellmore.exe" >/dev/null 2>&1; then
  pass
else
  fail "sample_bbs.exe makes the same demo BBS" "$(diff -r "$demo" "$work/pellmore.exe" 2>&1 | head -3)"
fi
touch "$demo/4.HDR" "$demo/7.hdr"  # old headers of an excluded and an empty area

run_both demo "$demo" pellmore -q
expect "demo: exit status 0" 0 "$(cat "$work/demo/windows.status")"
check "demo: the headers written are the known ones" \
  same_headers "$root/samples/pellmore-headers" "$work/demo/windows"

# What a run killed outright left of headers in the making goes, whether
# or not the area gets a header now; a file of another naming stays. The
# old headers are replaced in place.
leftovers=$work/leftovers.bbs
cp -r "$demo" "$leftovers"
for name in 1.HD\$ 4.HD\$ 7.hd\$ X.HD\$; do printf 'left over\r\n' >"$leftovers/$name"; done
printf 'old\r\n' >"$leftovers/2.HDR"
run_both leftovers "$leftovers" pellmore -q
expect "leftovers: exit status 0" 0 "$(cat "$work/leftovers/windows.status")"
left=$(cd "$work/leftovers/windows" && ls -- *.HD\$ *.hd\$ 2>/dev/null | tr '\n' ' ')
expect "leftovers: only another naming's file stays" "X.HD\$ " "$left"

# A second run finds the headers as it would write them and keeps each file
# as it is, but for one kept under another spelling, which is written anew.
kept=$work/kept
cp -r "$work/demo/windows" "$kept"
mv "$kept/1.HDR" "$kept/1.hdr"
inodes=$(stat -c %i "$kept/1.hdr" "$kept/2.HDR" | tr '\n' ' ')
(cd "$kept" && KORVIDEN_DRIVE_C="$(windows_path "$kept")" "$wine" "$korviden_exe" pellmore -q \
  </dev/null >/dev/null 2>&1)
expect "kept: exit status 0" 0 "$?"
read -r old_1 old_2 <<<"$inodes"
expect "kept: 2.HDR is the same file" "$old_2" "$(stat -c %i "$kept/2.HDR")"
new_1=$(stat -c %i "$kept"/1.[Hh][Dd][Rr])
if [ "$new_1" != "$old_1" ] && cmp -s "$kept"/1.[Hh][Dd][Rr] "$work/demo/linux/1.HDR"; then
  pass
else
  fail "kept: the header under another spelling is written anew"
fi

# The outputs beside the headers, named from the raw command line: the same
# files as the Linux build's, a name beyond code page 437 included, and the
# same refusals.
run_both outputs "$demo" --json=areas.json --html=Übersicht-€.html pellmore -q
expect "outputs: exit status 0" 0 "$(cat "$work/outputs/windows.status")"
expect "outputs: the demo's known JSON" same \
  "$(cmp -s "$root/samples/pellmore-outputs/areas.json" "$work/outputs/windows/areas.json" && echo same)"
expect "outputs: the demo's known page" same \
  "$(cmp -s "$root/samples/pellmore-outputs/areas.html" "$work/outputs/windows/Übersicht-€.html" && echo same)"
run_both unknown_option "$demo" --jsn=areas.json pellmore -q
run_both header_as_output "$demo" --json=2.hdr pellmore -q
run_both output_nowhere "$demo" --html=missing/areas.html pellmore -q
expect "output_nowhere: exit status 1" 1 "$(cat "$work/output_nowhere/windows.status")"

# A header in the making is always the run's own: a leftover 2.HD$ (a
# read-only file, a hard link to a file outside) goes, and what it linked
# to stays as it was; a folder 2.HD$ is an access error that names it. Each
# as the Linux build has it. A FIFO and a symbolic link are no files of
# Windows: wine cannot delete the one, and shows the other as the file it
# points to, which it then deletes in its place (Windows' own links are
# reparse points, which DeleteFileW removes as links).
plant() {  # plant KIND DIR: the leftover in DIR, what it links to beside DIR
  printf 'not the run'"'"'s\r\n' >"$2.kept"
  case $1 in
    read-only) printf 'left over\r\n' >"$2/2.HD\$" && chmod 444 "$2/2.HD\$" ;;
    hard-link) ln "$2.kept" "$2/2.HD\$" ;;
    folder) mkdir "$2/2.HD\$" ;;
  esac
}
for kind in read-only hard-link folder; do
  name=leftover-$kind
  mkdir -p "$work/$name"
  for side in linux windows; do
    cp -r "$demo" "$work/$name/$side"
    plant $kind "$work/$name/$side"
  done
  run_copies "$name" pellmore -q
  compare_runs "$name"
  expect "$name: exit status" "$([ $kind = folder ] && echo 1 || echo 0)" \
    "$(cat "$work/$name/windows.status")"
  expect "$name: what it linked to stays" "not the run's"$'\r' "$(cat "$work/$name/windows.kept")"
  expect "$name: the error names 2.HD\$" \
    "$([ $kind = folder ] && echo "korviden: error 75 on accessing 2.HDR: <run>/2.HD\$: <reason>")" \
    "$(cat "$work/$name/windows.diagnostics")"
done

# ---- other command lines and faults

run_both usage "$demo"
sed -i 's/^Available memory: [0-9]* bytes, a max. of [0-9]* /Available memory: N bytes, a max. of N /' \
  "$work/usage/linux.out" "$work/usage/windows.out"
compare_runs usage
# --help names the manual each build has: the text beside the program here.
run_each help "$demo" --help
expect "help: names korviden.txt" \
  "See korviden.txt for the configuration file and the messages."$'\r' \
  "$(tail -1 "$work/help/windows.out")"
sed -i 's/korviden\.txt/korviden(1)/' "$work/help/windows.out"
compare_runs help
run_both version "$demo" --version
run_both "lower-case name, upper-case switch" "$demo" Pellmore /Q
run_both "too many arguments" "$demo" a b c d -q

no_makewild=$work/no-makewild
cp -r "$demo" "$no_makewild"
rm "$no_makewild/BBS/MAKEWILD.DAT"
run_both "no MAKEWILD.DAT" "$no_makewild" pellmore -q
expect "no MAKEWILD.DAT: exit status 1" 1 "$(cat "$work/no MAKEWILD.DAT/windows.status")"

# A drive letter other than C:, mapped by KORVIDEN_DRIVE_D, and one that
# maps to nothing (Q: is no drive of wine's).
drive=$work/drive
mkdir -p "$drive/d"
cp -r "$demo/BBS" "$drive/d/"
sed 's/^C:\\BBS\\\r$/D:\\BBS\\\r/' "$demo/PELLMORE.CFG" >"$drive/PELLMORE.CFG"
(cd "$drive" && KORVIDEN_DRIVE_C="$(windows_path "$drive/d")" \
  KORVIDEN_DRIVE_D="$(windows_path "$drive/d")" "$wine" "$korviden_exe" PELLMORE -q \
  </dev/null >/dev/null 2>&1)
expect "drive D: mapped: exit status" 0 "$?"
if cmp -s "$drive/1.HDR" "$work/demo/linux/1.HDR"; then pass; else fail "drive D: mapped: 1.HDR"; fi
sed 's/^C:\\BBS\\\r$/Q:\\BBS\\\r/' "$demo/PELLMORE.CFG" >"$drive/QDRIVE.CFG"
out=$(cd "$drive" && "$wine" "$korviden_exe" qdrive -q </dev/null 2>/dev/null | tr -d '\r')
expect "a drive that is not there: not located" "ERROR! - MAKEWILD.DAT could not be located!" \
  "$(grep -x "ERROR! - MAKEWILD.DAT could not be located!" <<<"$out")"

# ---- generated BBSs: many areas, many records, every setting

generated() {  # generated NAME LINES...: a BBS from these description lines
  local name=$1
  shift
  printf '%s\n' "bbs-directory BBS" "filedb-directory BBS\\FILEDB" "node 3" "$@" \
    >"$work/$name.bbs"
  "$sample_bbs" "$work/$name.bbs" "$work/$name.bbs.d" >/dev/null
  run_both "$name" "$work/$name.bbs.d" pellmore -q
}
generated gen-plain "date-format MM/DD/YY" "generate files=20000 areas=300 seed=7"
generated gen-european "date-format DD/MM/YYYY" "config fill *" "config selection INCLUDE 1-50,77" \
  "config allow-marked yes" "config allow-flagged yes" "generate files=5000 areas=120 seed=11"
generated gen-replaced "date-format YY/DD/MM" "config selection EXCLUDE 2-9" \
  "config replace-descriptions yes" "config replacement-text \"Shown in the gallery.\"" \
  "config replacement-list 1,3,10-20" "generate files=3000 areas=40 seed=5"
# ---- two runs at once in one folder

# A run holding the folder's lock keeps a second one out: it ends at once,
# status 1, with the one line and nothing changed. The lock is held here by
# a Linux process with a lock of the kind wine takes for LockFileEx (an
# fcntl lock on the lock file's first byte). Then two Windows runs started
# together, a few times over: each completes or ends as the second, and the
# headers are the Linux build's, whole.
busy=$work/gen-plain/windows
before=$(cd "$busy" && ls -l --time-style=+%s.%N | md5sum)
python3 - "$busy/KORVIDEN.LCK" "$busy.held" <<'PYTHON' &
import fcntl, os, sys, time
with open(sys.argv[1], "a") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX, 1, 0)
    open(sys.argv[2], "w").close()
    while os.path.exists(sys.argv[2]):
        time.sleep(0.05)
PYTHON
holder=$!
while [ ! -e "$busy.held" ] && kill -0 $holder 2>/dev/null; do sleep 0.05; done
out=$(cd "$busy" && KORVIDEN_DRIVE_C="$(windows_path "$busy")" "$wine" "$korviden_exe" pellmore -q \
  </dev/null 2>"$work/busy.err")
expect "a second run: exit status 1" 1 "$?"
expect "a second run: the line" \
  "korviden: another run is writing the headers in $(windows_path "$busy")" \
  "$(tr -d '\r' <"$work/busy.err")"
expect "a second run: only the title line" "$(head -n 1 "$work/demo/windows.out" | tr -d '\r')" \
  "$(tr -d '\r' <<<"$out")"
expect "a second run: nothing changed" "$before" "$(cd "$busy" && ls -l --time-style=+%s.%N | md5sum)"
rm -f "$busy.held"
wait $holder

for round in 1 2 3; do
  for side in a b; do
    (
      cd "$busy" && KORVIDEN_DRIVE_C="$(windows_path "$busy")" "$wine" "$korviden_exe" pellmore -q \
        </dev/null >/dev/null 2>"$work/pair.$round.$side.err"
      echo $? >"$work/pair.$round.$side.status"
    ) &
  done
  wait
  for side in a b; do
    status=$(cat "$work/pair.$round.$side.status")
    if [ "$status" = 0 ] && [ ! -s "$work/pair.$round.$side.err" ] ||
      { [ "$status" = 1 ] && grep -q '^korviden: another run is writing the headers in ' \
        "$work/pair.$round.$side.err"; }; then
      pass
    else
      fail "two runs at once (round $round): completes or finds the other" \
        "status $status: $(cat "$work/pair.$round.$side.err")"
    fi
  done
  if diff -r -x KORVIDEN.LCK "$work/gen-plain/linux" "$busy" >/dev/null; then
    pass
  else
    fail "two runs at once (round $round): the headers whole" "$(diff -rq "$work/gen-plain/linux" "$busy" | head -3)"
  fi
done
finish
