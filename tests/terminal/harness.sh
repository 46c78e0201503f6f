# Sourced by the tests that run a program in a real terminal emulator, tmux
# (tests/terminal, and tests/windows for wine's console): the tally of
# checks (tests/tally.sh), waiting, and runs of one program each in a tmux
# server of its own, killed (and its socket file removed) when the run has
# been looked at, and at the end in any case. The sourcing script may set
# $work first; before check_ending it sets cells, the command that reads a
# capture (cells.py, or console_cells.py for wine's console).

servers=()  # tmux socket names, each with ":" and the path of its socket file, if any
. "$(dirname "${BASH_SOURCE[0]}")/../tally.sh"
harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
unset TMUX

kill_servers() {
  local server
  for server in "${servers[@]}"; do
    tmux -L "${server%%:*}" kill-server 2>/dev/null
    [ -z "${server#*:}" ] || rm -f "${server#*:}"  # tmux leaves it behind
  done
}
at_cleanup kill_servers

now_ms() { date +%s%3N; }

# wait_until MILLISECONDS COMMAND...: polls the command every 20 ms.
wait_until() {
  local deadline=$(($(now_ms) + $1))
  shift
  until "$@"; do
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep 0.02
  done
}

# make_slow_bbs SAMPLE_BBS DIR: in DIR, a BBS whose scan outlasts any test
# without the disk space: its file database promises 40 million records,
# all but the first a hole of zeros (counted, in area 0), so that with its
# reads made to wait the scan is still going whenever the key or the signal
# comes, however fast the disk and however slow the machine. The test is
# skipped where no sparse file can be had. The database goes at the end.
make_slow_bbs() {
  local records=40000000 database=$2/BBS/FILEDB/ALLFILES.DAT
  printf '%s\n' "bbs-directory BBS" 'filedb-directory BBS\FILEDB' "node 1" \
    "date-format MM/DD/YY" "area 1 Only Area" "records $records" \
    'file area=1 name=ONE.ZIP size=1000 date=1995-01-01 access=1995-01-02 downloads=1 tie=1 desc="one"' \
    >"$work/slow.bbs"
  at_cleanup "rm -f $(printf %q "$database")"
  if ! "$1" "$work/slow.bbs" "$2" >/dev/null ||
    ! truncate -s $((316 * (records + 1))) "$database" ||
    [ "$(($(stat -c %b "$database") * 512))" -gt $((64 << 20)) ]; then
    rm -f "$database"
    skip "no sparse file for a long scan here"
  fi
}

# ---- one run in one tmux server: $run is its directory, $rows the rows of
#      its pane, tm its tmux

tm() { tmux -u -L "$socket" "$@"; }

# start_run NAME ROWS BBSDIR LAUNCHER...: a new directory for the run (in
# $work, named after NAME), holding BBSDIR's PELLMORE.CFG, and an 80-column
# pane of ROWS rows that runs LAUNCHER there (a command and its arguments,
# or one shell command line). The launcher leaves the run's ending in the
# directory's file "status" ("exit N" or "signal NAME") and keeps the pane
# open after it.
start_run() {
  local name=$1 bbs=$3 size
  rows=$2
  shift 3
  run=$work/${name//[^A-Za-z0-9]/-}
  socket=korviden-run-$$-${name//[^A-Za-z0-9]/-}
  mkdir -p "$run"
  cp "$bbs/PELLMORE.CFG" "$run/"
  # A whole-screen clear must not push the screen into the history, as tmux
  # does from 3.2 on: the history tells whether the program scrolled.
  tmux -u -L "$socket" -f /dev/null set -gq scroll-on-clear off \; \
    new-session -d -x 80 -y "$rows" -c "$run" "$@"
  servers+=("$socket:$(tm display -p '#{socket_path}')")
  size=$(tm display -p '#{pane_width}x#{pane_height}' 2>&1)
  if [ "$size" != "80x$rows" ]; then
    fail "$name: a pane of 80x$rows" "tmux made it $size"
    return 1
  fi
}

# start_in_pane NAME ROWS BBSDIR OUTPUT COMMAND...: start_run with COMMAND
# run by in_pane.sh (which says what OUTPUT is and what it leaves in $run),
# drive C: being BBSDIR, in a UTF-8 terminal of tmux's own and without the
# settings that would change the screen.
start_in_pane() {
  local name=$1 pane_rows=$2 bbs=$3 output=$4
  shift 4
  start_run "$name" "$pane_rows" "$bbs" \
    env -u LC_ALL -u LC_CTYPE -u NO_COLOR -u WCNODEID TERM=tmux-256color LANG=C.UTF-8 \
    KORVIDEN_DRIVE_C="$bbs" bash "$harness_dir/in_pane.sh" . "$output" "$@"
}

end_run() {
  local path
  path=$(tm display -p '#{socket_path}' 2>/dev/null)
  tm kill-server 2>/dev/null
  [ -n "$path" ] && rm -f "$path"
}

shows() { tm capture-pane -p | grep -qF -- "$1"; }
ended() { [ -e "$run/status" ]; }

# capture_when_steady FILE TEXT MILLISECONDS: a capture with colours that
# shows TEXT and is the same 50 ms later, so no frame was half drawn.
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

# check_ending NAME ENDING: the run ended so ("exit N" or "signal NAME"),
# and the pane shows the screen given back: every cell a light-grey-on-black
# blank, the cursor visible. The pane is waited for, since tmux may still be
# reading the run's last bytes when its status is in.
shows_ending() {
  tm capture-pane -p -e -N >"$run/end.capture"
  "${cells[@]}" blank "$run/end.capture" "$rows" >/dev/null 2>&1 &&
    [ "$(tm display -p '#{cursor_flag}')" = 1 ]
}
check_ending() {
  local name=$1
  case $2 in
    signal\ *) expect "$name: killed by SIG${2#signal }" "$2" "$(cat "$run/status" 2>&1)" ;;
    *) expect "$name: ${2/exit/exit status}" "$2" "$(cat "$run/status" 2>&1)" ;;
  esac
  wait_until 3000 shows_ending
  tm capture-pane -p -e -N >"$run/end.capture"
  check "$name: screen cleared, light grey on black" "${cells[@]}" blank "$run/end.capture" "$rows"
  expect "$name: cursor visible (cursor_flag)" 1 "$(tm display -p '#{cursor_flag}')"
}
