#!/usr/bin/env bash
# Screen-mode runs of korviden.exe under wine, in a real terminal emulator
# (tmux), whose console wine shows on the terminal: the screen while the
# countdown shows 6, cell by cell against tests/terminal/expected/
# countdown6.txt (the Linux build's screen), also in a 24-row window; the
# cursor hidden meanwhile; ESC and Alt+x in an error exit's pause (only ESC
# aborts); and after every kind of ending (the countdown run out or cut short by a
# key, ESC, Ctrl-C) the exit status and the console given back: the screen
# as it was before the run (blank here) with the cursor visible. An
# interrupted run ends with STATUS_CONTROL_C_EXIT (0xC000013A), which wine
# hands to Linux as its low byte, 58. Standard output gets the title line
# only. Standard error stays on the terminal, since wine shows the console
# only when standard output or error is one: whatever the run wrote there
# would stand on the blank screen that is checked at its end. With "scan",
# ESC and Ctrl-C in the middle of a scan instead: the file database promises
# 40 million records and strace, tracing wine's processes, makes each read
# of it wait 50 ms, so the scan is still going whenever the key comes,
# however fast the disk and however busy the machine. Without tmux, python3
# or wine (or strace, for "scan") nothing is run: status 77, a skip.
# Usage: screen_tests.sh WINE KORVIDEN_EXE LINUX_SAMPLE_BBS [scan]
set -u
if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ $# = 4 ] && [ "$4" != scan ]; }; then
  echo "usage: $0 WINE KORVIDEN_EXE LINUX_SAMPLE_BBS [scan]" >&2
  exit 2
fi
wine=$1
part=${4:-countdown}
. "$(dirname "$0")/../../scripts/packages.sh"
need_tools tmux python3 "$wine"
[ "$part" = scan ] && need_tools strace && need_ptrace
korviden_exe=$(realpath "$2")
sample_bbs=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cells=(python3 "$here/console_cells.py")
expected_screen=$root/tests/terminal/expected/countdown6.txt
title_line='KorVIDEN v2.03, File area header maker for Linux and Windows'
interrupted=58  # STATUS_CONTROL_C_EXIT's low byte
unset TMUX

work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-wine-screen.XXXXXX")
. "$root/tests/terminal/harness.sh"
at_cleanup 'rm -f "$work/slow/BBS/FILEDB/ALLFILES.DAT"'
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# ---- one run in one tmux server: $run is its directory

tm() { tmux -u -L "$socket" "$@"; }
shows() { tm capture-pane -p | grep -qF -- "$1"; }
ended() { [ -e "$run/status" ]; }

# start_run NAME BBSDIR [ROWS [CONFIG]]: korviden.exe CONFIG (PELLMORE) in
# a pane of 80 columns and 25 (or ROWS) rows, standard output into a file; the pane stays
# after the run. On the slow BBS the run is traced by strace, which makes
# each read of the file database wait; its status is written inside the
# trace, as soon as wine has ended, since strace itself waits for every
# process it traces, a wineserver that wine started among them.
start_run() {
  local name=$1 bbs=$2 rows=${3:-25} config=${4:-PELLMORE} command
  run=$work/$name
  socket=korviden-wine-$$-${name// /-}
  mkdir -p "$run"
  cp "$bbs/PELLMORE.CFG" "$run/"
  servers+=("$socket:")  # its server is killed at the end
  command="KORVIDEN_DRIVE_C='$(windows_path "$bbs")' '$wine' '$korviden_exe' $config \
    >'$run/stdout'; echo \$? >'$run/status.new'; mv '$run/status.new' '$run/status'"
  [ "$bbs" = "$slow" ] && command="$slow_reads bash -c $(printf %q "$command")"
  tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y "$rows" -c "$run" \
    "$command; exec sleep 120"
}

# capture_when_steady FILE TEXT MILLISECONDS: a capture that shows TEXT and
# is the same 50 ms later, so no frame was half drawn.
capture_when_steady() {
  local file=$1 text=$2 deadline=$(($(now_ms) + $3))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    tm capture-pane -p -e -N >"$file"
    if sed 's/\x1b\[[0-9;:]*m//g' "$file" | grep -qF -- "$text"; then
      sleep 0.05
      tm capture-pane -p -e -N >"$file.again"
      cmp -s "$file" "$file.again" && return 0
    fi
    sleep 0.05
  done
  return 1
}

# The pane shows the console given back: tmux may still be reading the
# run's last bytes when its status is in.
shows_ending() {
  tm capture-pane -p -e -N >"$run/end.capture"
  "${cells[@]}" blank "$run/end.capture" >/dev/null 2>&1 &&
    [ "$(tm display -p '#{cursor_flag}')" = 1 ]
}

# check_ending NAME STATUS: the exit status, and the console as it was.
check_ending() {
  local name=$1
  wait_until 20000 ended || fail "$name: the run ends within 20 s"
  expect "$name: exit status" "$2" "$(cat "$run/status" 2>&1)"
  wait_until 3000 shows_ending
  tm capture-pane -p -e -N >"$run/end.capture"
  check "$name: the console's screen given back (blank)" "${cells[@]}" blank "$run/end.capture"
  expect "$name: cursor visible" 1 "$(tm display -p '#{cursor_flag}')"
}

end_run() { tm kill-server 2>/dev/null; }

# ---- the BBSes

demo=$work/demo
"$sample_bbs" "$root/samples/pellmore.bbs" "$demo" >/dev/null || exit 1
slow=$work/slow  # made for the scan part only

# Wine's console has the terminal in its raw modes: a key typed before
# that could be thrown away when the modes are set.
console_has_terminal() { stty -F "$(tm display -p '#{pane_tty}')" -a 2>/dev/null | grep -qw -- -icanon; }

# interrupt NAME BBS WHEN KEY STATUS: KEY typed once WHEN shows and the
# console has the terminal, then the ending checked.
interrupt() {
  local name=$1 bbs=$2 when=$3 key=$4 status=$5
  start_run "$name" "$bbs"
  if wait_until 20000 shows "$when" && wait_until 5000 console_has_terminal; then
    tm send-keys "$key"
    check_ending "$name" "$status"
  else
    fail "$name: '$when' shown within 20 s"
  fi
  end_run
}

# ---- ESC and Ctrl-C in the middle of the scan (the "scan" part)

if [ "$part" = scan ]; then
  # A scan that outlasts any test without the disk space: 40 million
  # records, all but the first a hole of zeros, each read of them (1024
  # records; read or pread64, as wine likes) made to wait 50 ms.
  records=40000000
  printf '%s\n' "bbs-directory BBS" "filedb-directory BBS\\FILEDB" "node 1" \
    "date-format MM/DD/YY" "area 1 Only Area" "records $records" \
    'file area=1 name=ONE.ZIP size=1000 date=1995-01-01 access=1995-01-02 downloads=1 tie=1 desc="one"' \
    >"$work/slow.bbs"
  if ! "$sample_bbs" "$work/slow.bbs" "$slow" >/dev/null ||
    ! truncate -s $((316 * (records + 1))) "$slow/BBS/FILEDB/ALLFILES.DAT"; then
    echo "SKIP: no sparse file for a long scan here"
    exit 77
  fi
  slow_reads="strace -f -qq -o /dev/null --seccomp-bpf -P '$slow/BBS/FILEDB/ALLFILES.DAT'"
  slow_reads+=" -e trace=read,pread64"
  slow_reads+=" -e inject=read,pread64:delay_enter=50000"
  # A wineserver that wine would start inside the trace is slowed by it:
  # one is started here, outside, and outlives its last client by 30 s
  # (where one runs already, this one leaves it be).
  wineserver -p30 2>/dev/null
  interrupt "ESC in the scan" "$slow" "Scanning Files" Escape 2
  interrupt "Ctrl-C in the scan" "$slow" "Scanning Files" C-c "$interrupted"
  finish
  exit
fi

# ---- a run to its end

start_run full "$demo"
if capture_when_steady "$run/countdown6.capture" "Hit a key or wait  6 seconds" 20000; then
  check "countdown 6: the screen cell by cell" \
    "${cells[@]}" compare "$expected_screen" "$run/countdown6.capture"
  expect "countdown 6: cursor hidden" 0 "$(tm display -p '#{cursor_flag}')"
  seen6=$(now_ms)
  if wait_until 12000 ended; then
    ms=$(($(now_ms) - seen6))
    if [ "$ms" -ge 4500 ]; then pass; else fail "the countdown runs about 6 s" "it ended after ${ms} ms"; fi
  fi
else
  fail "countdown 6 shown"
fi
check_ending "end of the countdown" 0
printf '%s\r\n' "$title_line" >"$work/title_line"
check "standard output holds only the title line with CR LF" cmp "$work/title_line" "$run/stdout"
for n in 1 2 3 5 6 8; do
  [ -f "$run/$n.HDR" ] || fail "the screen run wrote $n.HDR"
done
end_run

# ---- 24 rows: rows 1 to 23 of the screen, then the status line on the
# window's last row, as on a terminal

start_run rows24 "$demo" 24
if capture_when_steady "$run/countdown6.capture" "Hit a key or wait  6 seconds" 20000; then
  check "24 rows: rows 1 to 23, then the status line on row 24, cell by cell" \
    "${cells[@]}" compare "$expected_screen" "$run/countdown6.capture" 1-23,25
else
  fail "24 rows: countdown 6 shown"
fi
end_run

# ---- a key ends the countdown; Ctrl-C ends the run

interrupt "a key in the countdown" "$demo" "Hit a key or wait" Space 0
interrupt "Ctrl-C in the countdown" "$demo" "Hit a key or wait" C-c "$interrupted"

# ---- a key in the 10-second pause of an error exit (a configuration file
# that is not there): the abort check after the pause takes it. ESC aborts
# (status 2); Alt+x, which tmux sends as ESC and x at once, is an extended
# key and does not (status 1). Wine's console takes the terminal into its
# raw modes only while the program waits on the console's input: a pause
# that only slept would leave it in line mode, and the key would be lost.
key_in_pause() {  # key_in_pause NAME KEY STATUS
  local name=$1
  start_run "${name//[^A-Za-z0-9]/-}" "$demo" 25 NOSUCH
  if wait_until 15000 grep -qF ">> Error reading Configuration File <<" "$run/stdout" &&
    wait_until 5000 console_has_terminal; then
    tm send-keys "$2"
    wait_until 20000 ended || fail "$name: the run ends after the pause"
    expect "$name: exit status" "$3" "$(cat "$run/status" 2>&1)"
  else
    fail "$name: the pause shown, the terminal in the console's modes"
  fi
  end_run
}
key_in_pause "ESC in an error exit's pause" Escape 2
key_in_pause "Alt+x in an error exit's pause" M-x 1

finish
