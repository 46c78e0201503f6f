#!/usr/bin/env bash
# Runs of the built program in a real terminal emulator, tmux: the screen
# while the countdown shows 6, cell by cell against expected/countdown6.txt;
# the cleared screen, the cursor and the terminal's modes after every kind of
# ending (the countdown run out or cut short, ESC, Ctrl-C, kill); ESC and
# Alt+x in an error exit's pause (only ESC aborts); a 24-row
# terminal, which shows the status line on its last row; and standard
# output, which gets the title line only. Every run
# has a tmux server of its own, killed when the run has been looked at.
# With "scan", the endings in the middle of a scan instead (ESC, Ctrl-C,
# SIGTERM, SIGHUP, ESC in a quiet run): the file database promises 40
# million records and strace makes each read of it wait 50 ms, so the scan
# would last more than half an hour and is still going whenever the key or
# the signal comes, however fast the disk and however slow the machine.
# Without tmux (or python3, which reads the captures; or strace, for
# "scan") nothing is run and the test is skipped (status 77).
# A failing run keeps its files; after a deliberate change of the screen,
# check the kept countdown6.actual.txt by hand before it replaces
# expected/countdown6.txt.
# Usage: run_tests.sh KORVIDEN SAMPLE_BBS [scan]
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# = 3 ] && [ "$3" != scan ]; }; then
  echo "usage: $0 KORVIDEN SAMPLE_BBS [scan]" >&2
  exit 2
fi
part=${3:-countdown}
. "$(dirname "$0")/../../scripts/packages.sh"
need_tools tmux python3
[ "$part" = scan ] && need_tools strace && need_ptrace

korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cells=(python3 "$here/cells.py")
expected_screen=$here/expected/countdown6.txt

work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-tty.XXXXXX")
. "$here/harness.sh"
. "$root/tests/known_output.sh"

# ---- one run in one tmux server (harness.sh)

# start_program NAME ROWS OUTPUT BBSDIR [ARGUMENT]: the program on BBSDIR's
# PELLMORE.CFG in an 80-column pane of ROWS rows, OUTPUT as in_pane.sh takes
# it; on the slow BBS under strace, each read of its file database made to
# wait.
start_program() {
  local name=$1 pane_rows=$2 output=$3 bbs=$4 wrapper=()
  [ "$bbs" = "$slow" ] && wrapper=("${slow_reads[@]}")
  shift 4
  bbs_of_run=$bbs
  start_in_pane "$name" "$pane_rows" "$bbs" "$output" "${wrapper[@]}" "$korviden" PELLMORE "$@"
}

# The program has its modes in the terminal (keys are then read, not echoed).
has_taken_terminal() {
  [ -e "$run/stty.before" ] &&
    [ "$(stty -F "$(tm display -p '#{pane_tty}')" -g 2>/dev/null)" != "$(cat "$run/stty.before")" ]
}
# The program's process id: the waiter's child, or under strace strace's.
program_pid() {
  local pid
  pid=$(cat "$run/pid" 2>/dev/null) || return 1
  if [ "$bbs_of_run" = "$slow" ]; then
    pid=$(cat /proc/"$pid"/task/*/children 2>/dev/null)
    pid=${pid%% *}
  fi
  [ -n "$pid" ] && echo "$pid"
}
program_started() { program_pid >/dev/null; }

# check_countdown_screen NAME [SCREEN_ROWS]: the captured countdown screen
# against the expected one, as many rows as the pane has, or the rows of the
# screen that the pane's rows show (as cells.py compare takes them); the
# capture is kept in the same form when they differ.
check_countdown_screen() {
  check "$1" "${cells[@]}" compare "$expected_screen" "$run/countdown6.capture" "${2:-$rows}"
  if [ -n "${output:-}" ]; then
    "${cells[@]}" dump "$run/countdown6.capture" "$rows" "$run/countdown6.actual.txt"
    echo "  as captured: $run/countdown6.actual.txt"
  fi
}

# check_terminal_ending NAME ENDING: check_ending, and what else the
# terminal shows after the run: the cursor at the top left, auto-wrap on,
# nothing scrolled, the terminal's modes as before and the attributes reset
# for the shell's text.
check_terminal_ending() {
  local name=$1 x y wrap history
  check_ending "$@"
  read -r x y wrap history \
    <<<"$(tm display -p '#{cursor_x} #{cursor_y} #{wrap_flag} #{history_size}')"
  expect "$name: cursor at the top left (x y)" "0 0" "$x $y"
  expect "$name: auto-wrap on (wrap_flag)" 1 "$wrap"
  expect "$name: nothing scrolled off the screen (history_size)" 0 "$history"
  if cmp -s "$run/stty.before" "$run/stty.after"; then
    pass
  else
    fail "$name: terminal modes restored (stty -g)" \
      "before: $(cat "$run/stty.before" 2>&1), after: $(cat "$run/stty.after" 2>&1)"
  fi
  touch "$run/go"
  if wait_until 3000 [ -e "$run/marked" ] && wait_until 3000 shows after; then
    tm capture-pane -p -e -N >"$run/after.capture"
    check "$name: attributes reset (text after the run)" \
      "${cells[@]}" plain "$run/after.capture" $((y + 1)) $((x + 1)) after
  else
    fail "$name: the shell wrote after the run"
  fi
}

# ---- ESC and signals: the same clean ending, then the status or the signal
#      (in the countdown; with "scan", in the scan)

# interrupt NAME BBS WHEN HOW ENDING [OUTPUT ARGUMENT]: WHEN is a text on
# the screen to wait for, or "" to wait until the program has taken the
# terminal; HOW is "key KEY" (tmux send-keys) or "kill SIGNAL" (from
# outside).
reached() { if [ -n "$1" ]; then shows "$1"; else has_taken_terminal; fi; }
interrupt() {
  local name=$1 bbs=$2 when=$3 how=$4 ending=$5
  shift 5
  start_program "$name" 25 "${1:-terminal}" "$bbs" "${@:2}" || return
  if wait_until 15000 reached "$when" && wait_until 2000 program_started; then
    case $how in
      key\ *) tm send-keys "${how#key }" ;;
      kill\ *) kill -s "${how#kill }" "$(program_pid)" ;;
    esac
    wait_until 5000 ended || fail "$name: the run ends within 5 s"
    check_terminal_ending "$name" "$ending"
  else
    fail "$name: ${when:-the terminal taken} in 15 s"
  fi
  end_run
}

# ---- the BBSes

demo=$work/demo
slow=$work/slow  # made for the scan part only
"$sample_bbs" "$root/samples/pellmore.bbs" "$demo" >/dev/null || {
  echo "sample_bbs failed on samples/pellmore.bbs" >&2
  exit 1
}

# The endings in the middle of a scan (the "scan" part).
run_scan_endings() {
  # Each read of the slow BBS's file database (1024 records) waits 50 ms.
  # LeakSanitizer cannot work under ptrace: in a sanitizer build the leak
  # check is left to the runs that are not traced.
  slow_reads=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    strace -f -qq -o /dev/null -P "$slow/BBS/FILEDB/ALLFILES.DAT" -e trace=pread64
    -e inject=pread64:delay_enter=50000)
  make_slow_bbs "$sample_bbs" "$slow"

  interrupt "ESC in the scan" "$slow" "Scanning Files" "key Escape" "exit 2"
  interrupt "Ctrl-C in the scan" "$slow" "Scanning Files" "key C-c" "signal INT"
  interrupt "SIGTERM in the scan" "$slow" "Scanning Files" "kill TERM" "signal TERM"
  interrupt "SIGHUP in the scan" "$slow" "Scanning Files" "kill HUP" "signal HUP"
  # Quiet: nothing painted (the screen stays blank), two line ends.
  interrupt "ESC in a quiet run" "$slow" "" "key Escape" "exit 2" files -q
  printf '%s\r\nProcessing, please wait... \r\n\r\n' "$title_line" >"$work/quiet_abort"
  if cmp -s "$run/stdout" "$work/quiet_abort"; then
    pass
  else
    fail "ESC in a quiet run: standard output" "got: $(od -c "$run/stdout" | head -8)"
  fi
}

if [ "$part" = scan ]; then
  run_scan_endings
  finish
  exit
fi

# ---- a run to its end: the countdown screen cell by cell, the end, stdout

if start_program full 25 files "$demo"; then
  if capture_when_steady "$run/countdown6.capture" "Hit a key or wait  6 seconds" 15000; then
    seen6=$(now_ms)
    check_countdown_screen "countdown 6: the screen cell by cell"
    expect "countdown 6: cursor hidden (cursor_flag)" 0 "$(tm display -p '#{cursor_flag}')"
    if wait_until 12000 ended; then
      ms=$(($(now_ms) - seen6))
      if [ "$ms" -ge 4500 ]; then pass; else fail "the countdown runs about 6 s" "it ended ${ms} ms after 6 was shown"; fi
    fi
  else
    fail "countdown 6 shown"
  fi
  wait_until 1000 ended
  check_terminal_ending "end of the countdown" "exit 0"
  printf '%s\r\n' "$title_line" >"$work/title_line"
  if cmp -s "$run/stdout" "$work/title_line"; then
    pass
  else
    fail "standard output holds only the title line with CR LF" \
      "got: $(od -c "$run/stdout" | head -5)"
  fi
  expect "standard error stays empty" "" "$(cat "$run/stderr")"
  end_run
fi

# ---- 24 rows: rows 1 to 23 of the screen, then row 25, the status line,
# on the terminal's last row (row 24 holds only the background); nothing
# scrolls; a key ends the countdown

if start_program rows24 24 terminal "$demo"; then
  if capture_when_steady "$run/countdown6.capture" "Hit a key or wait  6 seconds" 15000; then
    check_countdown_screen "24 rows: rows 1 to 23, then the status line on row 24, cell by cell" \
      1-23,25
    tm send-keys Space
  else
    fail "24 rows: countdown 6 shown"
  fi
  wait_until 4000 ended
  check_terminal_ending "24 rows, a key in the countdown" "exit 0"
  end_run
fi

interrupt "Ctrl-C in the countdown" "$demo" "Hit a key or wait" "key C-c" "signal INT"

# ---- a key in the 10-second pause of an error exit (a configuration file
# that is not there): the abort check after the pause takes the first key.
# ESC aborts (status 2); Alt+x, which tmux sends as ESC and x in one write,
# as a terminal does, is an extended key and does not (status 1). The key
# is sent while the pause holds the program (its message comes right
# before the pause), so both bytes wait in the terminal's input together
# until that check reads them.
key_in_pause() {  # key_in_pause NAME KEY ENDING
  local name=$1
  start_program "$name" 25 files "$demo" NOSUCH || return
  if wait_until 15000 grep -qF ">> Error reading Configuration File <<" "$run/stdout"; then
    tm send-keys "$2"
    wait_until 15000 ended || fail "$name: the run ends after the pause"
    expect "$name: ${3/exit/exit status}" "$3" "$(cat "$run/status" 2>&1)"
    grep -q '^korviden: cannot open configuration file NOSUCH.CFG: ' "$run/stderr" ||
      fail "$name: standard error" "$(cat "$run/stderr")"
    touch "$run/go"
  else
    fail "$name: the error exit's pause in 15 s"
  fi
  end_run
}
key_in_pause "ESC in an error exit's pause" Escape "exit 2"
key_in_pause "Alt+x in an error exit's pause" M-x "exit 1"

finish
