# Sourced by the install, package and manual-page tests: the tally, and runs
# on the demo BBS whose headers are compared with those of the build's own
# program.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/tests/tally.sh"
. "$root/tests/known_output.sh"

# target_program PROGRAM NAME: a command that runs PROGRAM, a copy of the
# build's program: PROGRAM itself, or in a cross build (KORVIDEN_EMULATOR,
# the emulator's command) a script in $work that starts it under the
# emulator.
target_program() {
  if [ -z "${KORVIDEN_EMULATOR:-}" ]; then
    echo "$1"
    return
  fi
  printf '#!/bin/sh\nexec %s %s "$@"\n' "$KORVIDEN_EMULATOR" "$1" >"$work/$2.launcher"
  chmod +x "$work/$2.launcher"
  echo "$work/$2.launcher"
}

# make_demo SAMPLE_BBS DIR: the demo BBS of samples/pellmore.bbs in DIR.
make_demo() {
  "$1" "$root/samples/pellmore.bbs" "$2" >/dev/null
}

# run_quiet KORVIDEN DIR CONFIG: a quiet run in DIR, drive C: being DIR;
# standard output and error are kept in DIR.out and DIR.err.
run_quiet() {
  (cd "$2" && KORVIDEN_DRIVE_C="$2" "$1" "$3" -q </dev/null >"$2.out" 2>"$2.err")
}

# runs_like_the_build KORVIDEN NAME: KORVIDEN (the program as installed or
# packaged, called NAME) writes the build's own headers and standard output
# on the demo BBS; the build's program is $korviden.
runs_like_the_build() {
  make_demo "$sample_bbs" "$work/reference"
  run_quiet "$korviden" "$work/reference" pellmore
  make_demo "$sample_bbs" "$work/$2"
  run_quiet "$1" "$work/$2" pellmore
  check "$2 program's quiet run exits 0" [ $? = 0 ]
  check "$2 program writes the build's headers" same_headers "$work/reference" "$work/$2"
  check "$2 program's output is the build's" cmp -s "$work/reference.out" "$work/$2.out"
  check "$2 program writes nothing to stderr" [ ! -s "$work/$2.err" ]
}
