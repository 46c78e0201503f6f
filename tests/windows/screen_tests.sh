#!/usr/bin/env bash
# Screen-mode runs of korviden.exe under wine, in a real terminal emulator
# (tmux), whose console wine shows on the terminal: the screen while the
# countdown shows 6, cell by cell against tests/terminal/expected/
# countdown6.txt (the Linux build's screen, korviden.txt named where it
# names man korviden), also in a 24-row window; the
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
interrupted="exit 58"  # STATUS_CONTROL_C_EXIT's low byte

work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-wine-screen.XXXXXX")
# The Linux build's screen, but for where the manual is: korviden.txt.
expected_screen=$work/countdown6.txt
sed 's/man korviden/korviden.txt/g' "$root/tests/terminal/expected/countdown6.txt" >"$expected_screen"
. "$root/tests/terminal/harness.sh"
. "$root/tests/known_output.sh"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# ---- one run in one tmux server (tests/terminal/harness.sh)

# start_program NAME BBSDIR [ROWS [CONFIG]]: korviden.exe CONFIG (PELLMORE)
# in a pane of 80 columns and 25 (or ROWS) rows, standard output into a
# file; the pane stays after the run. On the slow BBS the run is traced by
# strace, which makes each read of the file database wait; its status is
# written inside the trace, as soon as wine has ended, since strace itself
# waits for every process it traces, a wineserver that wine started among
# them.
start_program() {
  local name=$1 bbs=$2 pane_rows=${3:-25} config=${4:-PELLMORE} command
  command="KORVIDEN_DRIVE_C='$(windows_path "$bbs")' '$wine' '$korviden_exe' $config \
    >stdout; echo exit \$? >status.new; mv status.new status"
  [ "$bbs" = "$slow" ] && command="$slow_reads bash -c $(printf %q "$command")"
  start_run "$name" "$pane_rows" "$bbs" "$command; exec sleep 120"
}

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
  start_program "$name" "$bbs"
  if wait_until 20000 shows "$when" && wait_until 5000 console_has_terminal; then
    tm send-keys "$key"
    wait_until 20000 ended || fail "$name: the run ends within 20 s"
    check_ending "$name" "$status"
  else
    fail "$name: '$when' shown within 20 s"
  fi
  end_run
}

# ---- ESC and Ctrl-C in the middle of the scan (the "scan" part)

if [ "$part" = scan ]; then
  # Each read of the slow BBS's file database (1024 records; read or
  # pread64, as wine likes) made to wait 50 ms.
  make_slow_bbs "$sample_bbs" "$slow"
  slow_reads="strace -f -qq -o /dev/null --seccomp-bpf -P '$slow/BBS/FILEDB/ALLFILES.DAT'"
  slow_reads+=" -e trace=read,pread64"
  slow_reads+=" -e inject=read,pread64:delay_enter=50000"
  # A wineserver that wine would start inside the trace is slowed by it:
  # one is started here, outside, and outlives its last client by 30 s
  # (where one runs already, this one leaves it be).
  wineserver -p30 2>/dev/null
  interrupt "ESC in the scan" "$slow" "Scanning Files" Escape "exit 2"
  interrupt "Ctrl-C in the scan" "$slow" "Scanning Files" C-c "$interrupted"
  finish
  exit
fi

# ---- a run to its end

start_program full "$demo"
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
wait_until 20000 ended || fail "the run ends within 20 s"
check_ending "end of the countdown" "exit 0"
printf '%s\r\n' "$title_line" >"$work/title_line"
check "standard output holds only the title line with CR LF" cmp "$work/title_line" "$run/stdout"
check "the screen run wrote the known headers" same_headers "$root/samples/pellmore-headers" "$run"
end_run

# ---- 24 rows: rows 1 to 23 of the screen, then the status line on the
# window's last row, as on a terminal

start_program rows24 "$demo" 24
if capture_when_steady "$run/countdown6.capture" "Hit a key or wait  6 seconds" 20000; then
  check "24 rows: rows 1 to 23, then the status line on row 24, cell by cell" \
    "${cells[@]}" compare "$expected_screen" "$run/countdown6.capture" 1-23,25
else
  fail "24 rows: countdown 6 shown"
fi
end_run

# ---- a key ends the countdown; Ctrl-C ends the run

interrupt "a key in the countdown" "$demo" "Hit a key or wait" Space "exit 0"
interrupt "Ctrl-C in the countdown" "$demo" "Hit a key or wait" C-c "$interrupted"

# ---- a key in the 10-second pause of an error exit (a configuration file
# that is not there): the abort check after the pause takes it. ESC aborts
# (status 2); Alt+x, which tmux sends as ESC and x at once, is an extended
# key and does not (status 1). Wine's console takes the terminal into its
# raw modes only while the program waits on the console's input: a pause
# that only slept would leave it in line mode, and the key would be lost.
key_in_pause() {  # key_in_pause NAME KEY STATUS
  local name=$1
  start_program "$name" "$demo" 25 NOSUCH
  if wait_until 15000 grep -qF ">> Error reading Configuration File <<" "$run/stdout" &&
    wait_until 5000 console_has_terminal; then
    tm send-keys "$2"
    wait_until 20000 ended || fail "$name: the run ends after the pause"
    expect "$name: ${3/exit/exit status}" "$3" "$(cat "$run/status" 2>&1)"
  else
    fail "$name: the pause shown, the terminal in the console's modes"
  fi
  end_run
}
key_in_pause "ESC in an error exit's pause" Escape "exit 2"
key_in_pause "Alt+x in an error exit's pause" M-x "exit 1"

finish
