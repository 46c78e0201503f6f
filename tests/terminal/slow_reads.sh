#!/usr/bin/env bash
# Screen mode on a slow disk, in tmux: every read of ALLFILES.DAT waits 3 s
# (strace's delay injection), as on a network share: time enough for the
# test to look and act while the read waits, even on a machine under load.
#   - The main screen is up while the first read of the file database still
#     waits: the first capture that shows it shows no record read yet.
#   - FILEAREA.DAT removed while such a read waits, after its presence test:
#     the not-located line lands on row 13, after the working box, over the
#     painted screen; nothing scrolls, status 1, the modes are restored.
# Without tmux, python3 or strace, or where strace may not trace (no
# ptrace), nothing is run: status 77, a skip.
# Usage: slow_reads.sh KORVIDEN SAMPLE_BBS
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 KORVIDEN SAMPLE_BBS" >&2
  exit 2
fi
. "$(dirname "$0")/../../scripts/packages.sh"
need_tools tmux python3 strace
need_ptrace

korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-slow.XXXXXX")
. "$here/harness.sh"

# row N of the pane, as text; columns FIRST to LAST of it
row() { tm capture-pane -p | sed -n "${1}p"; }
columns() {  # columns ROW FIRST LAST
  row "$1" | python3 -c 'import sys; t = sys.stdin.buffer.read().decode("utf-8"); print(t[int(sys.argv[1]) - 1:int(sys.argv[2])])' "$2" "$3"
}

# start_program NAME: the program in screen mode on the demo BBS in an
# 80x25 pane, standard output and error to the pane, under strace delaying
# every read of ALLFILES.DAT by 3 s (without LeakSanitizer in a sanitizer
# build: it cannot work under ptrace).
start_program() {
  start_in_pane "$1" 25 "$demo" terminal \
    env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -o /dev/null -P "$demo/BBS/FILEDB/ALLFILES.DAT" \
    -e trace=pread64 -e inject=pread64:delay_enter=3000000 "$korviden" PELLMORE
}

demo=$work/demo
"$sample_bbs" "$root/samples/pellmore.bbs" "$demo" >/dev/null || {
  echo "sample_bbs failed on samples/pellmore.bbs" >&2
  exit 1
}

# ---- the main screen before the first read has come back

start_program first-frame
if wait_until 8000 shows "ESC-Abort"; then
  # The scanning window's name field (row 10) is still empty and no
  # percentage has been shown: the frame came before the read returned.
  expect "main screen before the first read: no file name yet" "" "$(columns 10 37 48 | tr -d ' ')"
  line=$(row 13)
  case $line in
    *" 0%"*) pass ;;
    *) fail "main screen before the first read: 0% on the bar" "row 13: $line" ;;
  esac
else
  fail "the main screen shown within 8 s"
fi
wait_until 30000 ended || fail "the slow run ends"
end_run

# ---- FILEAREA.DAT gone while a read of the file database waits

start_program not-located
if wait_until 8000 shows "ESC-Abort"; then
  rm -f "$demo/BBS/FILEAREA.DAT"
  if wait_until 20000 ended; then
    # tmux may still be reading the last bytes of the run
    wait_until 3000 shows "could not be located!"
    wait_until 3000 [ "$(tm display -p '#{cursor_flag}')" = 1 ]
    expect "not located: exit status 1" "exit 1" "$(cat "$run/status")"
    # Written over the painted cells: the rest of the row stays as it was.
    expect "not located: the message on row 13" \
      "ERROR! - FILEAREA.DAT could not be located!" "$(columns 13 1 43)"
    expect "not located: the title box still on row 1" "┌" "$(columns 1 1 1)"
    case $(row 25) in
      *ESC-Abort*) pass ;;
      *) fail "not located: the status line still on row 25" "row 25: $(row 25)" ;;
    esac
    expect "not located: nothing scrolled (history_size)" 0 "$(tm display -p '#{history_size}')"
    expect "not located: cursor visible" 1 "$(tm display -p '#{cursor_flag}')"
    if cmp -s "$run/stty.before" "$run/stty.after"; then
      pass
    else
      fail "not located: terminal modes restored (stty -g)"
    fi
  else
    fail "not located: the run ends"
  fi
else
  fail "not located: the main screen shown within 8 s"
fi
end_run

finish
