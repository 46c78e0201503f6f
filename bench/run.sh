#!/usr/bin/env bash
# Benchmarks of a release build of korviden, each measured side by side with
# the plainest program that does the same input and output work
# (bench/plain_night.cpp: it reads the same ALLFILES.DAT in 1 MiB blocks and
# does that night's file work):
#
#   changed night    every old header present and different from the new
#                    one: the quiet run against plain_night changed (each
#                    header written under its temporary name and renamed
#                    over the old one)
#   unchanged night  every old header the same as the new one: the quiet
#                    run against plain_night unchanged (each header opened,
#                    read, compared and closed)
#
#   both nights at 1,000,000 records and 20 areas      target <= 1.15x each
#   both nights at 100,000 records and 4,096 areas     unchanged <= 1.3x,
#   and at 100,000 records and 32,767 areas            changed <= 1.3x;
#                                                      unchanged <= 1.2x at
#                                                      32,767 areas
#   the scan's share: plain_night scan (the read alone) against each
#                    program of the comparison, shown
#   memory           peak resident memory at 100,000 and 1,000,000 records
#                    (20 areas)        target <= 8 MiB, the same at both
#   screen mode      the 1,000,000-record run painted on an 80 x 25 pseudo-
#                    terminal, up to the credits panel, against the quiet run
#                    in the same terminal                     target <= 1.2x;
#                    bytes written to the terminal at 100,000 and 1,000,000
#                    records                     target: no growth with records
#
# Everything runs on the file system of the fixtures' directory, which the
# output names. The script exits with status 1 when a target is missed.
#
# Usage: bash bench/run.sh
# Environment:
#   BENCH_DIR          where the fixtures go (kept, and reused when unchanged);
#                      default a temporary directory under /tmp, removed after
#   BENCH_BUILD_DIR    the release build directory (default build-bench)
#   BENCH_ROUNDS       alternating hyperfine rounds per comparison (default 6)
#   BENCH_RUNS         runs of each command per round (default 10)
#   BENCH_WARMUP       warmup runs of each command per round (default 3)
#   BENCH_LONG_ROUNDS  rounds, runs and warmup runs of the changed nights at
#   BENCH_LONG_RUNS    4,096 and 32,767 areas, whose runs take up to seconds
#   BENCH_LONG_WARMUP  (defaults 4, 4 and 1)
#   BENCH_PTY_RUNS     pseudo-terminal runs of each mode per size (default 10)
#
# hyperfine and /usr/bin/time are installed with apt-get when missing (as
# root, or through sudo). bench/RESULTS.md says how to read the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
. "$root/scripts/packages.sh"

rounds=${BENCH_ROUNDS:-6}
runs=${BENCH_RUNS:-10}
warmup=${BENCH_WARMUP:-3}
long_rounds=${BENCH_LONG_ROUNDS:-4}
long_runs=${BENCH_LONG_RUNS:-4}
long_warmup=${BENCH_LONG_WARMUP:-1}
pty_runs=${BENCH_PTY_RUNS:-10}
pty_warmup=2
scan_areas=20
areas_small=4096
areas_large=32767
records_small=100000
records_large=1000000

# --- tools ------------------------------------------------------------------

apt_install() {  # PACKAGE
  local sudo=
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: install $1 (apt-get install $1)" >&2; exit 1; }
    sudo=sudo
  fi
  echo "installing $1 with apt-get" >&2
  $sudo apt-get install -y --no-install-recommends --no-upgrade "$1" >/dev/null ||
    { $sudo apt-get update >/dev/null && $sudo apt-get install -y --no-install-recommends --no-upgrade "$1" >/dev/null; }
}
command -v hyperfine >/dev/null || apt_install hyperfine
[ -x /usr/bin/time ] || apt_install time
need cmake cmake
need g++ g++
need python3 python3

# --- build --------------------------------------------------------------------

build=${BENCH_BUILD_DIR:-$root/build-bench}
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/korviden-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)

echo "building the release binary in $build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVIDEN_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target korviden sample_bbs; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
g++ -std=c++20 -O2 -Wall -Wextra -o "$build/plain_night" "$bench/plain_night.cpp"
korviden=$build/korviden
plain=$build/plain_night

# --- fixtures -------------------------------------------------------------------

description_head() {
  printf '%s\n' 'bbs-directory BBS' 'filedb-directory BBS\FILEDB' 'node 1' 'date-format MM/DD/YY'
}

scan_description() {  # RECORDS: pseudo-random records over few areas
  description_head
  echo "generate files=$1 areas=$scan_areas seed=1"
}

# Two files listed for every area, so that each area gets a full header,
# and pseudo-random records up to RECORDS.
areas_description() {  # AREAS RECORDS
  description_head
  echo "generate files=$(($2 - 2 * $1)) areas=$1 seed=1"
  awk -v areas="$1" 'BEGIN {
    for (n = 1; n <= areas; n++) {
      printf "file area=%d name=N%07d.ZIP size=%d date=1995-06-07 access=1996-03-05 downloads=%d tie=%d desc=\"Newest upload of area %d: archive with sources, docs and a setup program\"\n", n, n, 100000 + n, n % 300, n, n
      printf "file area=%d name=P%07d.ZIP size=%d date=1993-02-01 access=1996-03-04 downloads=%d tie=%d desc=\"Most wanted file of area %d, fetched by nearly every caller of this board\"\n", n, n, 200000 + n, 300 + n % 200, n, n
    }
  }'
}

# A fixture is reused when its description and the builder are unchanged.
make_fixture() {  # NAME: the description is standard input
  local dir=$work/$1
  { cat; echo "# builder $(sha256sum "$build/sample_bbs" | cut -d' ' -f1)"; } >"$work/$1.bbs"
  if [ -f "$dir/fixture.bbs" ] && cmp -s "$work/$1.bbs" "$dir/fixture.bbs"; then
    echo "fixture $1: reused"
    return
  fi
  echo "fixture $1: building"
  rm -rf "$dir"
  "$build/sample_bbs" "$work/$1.bbs" "$dir" >/dev/null
  cp "$work/$1.bbs" "$dir/fixture.bbs"
}

scan_description $records_small | make_fixture scan-100k
scan_description $records_large | make_fixture scan-1m
areas_description $areas_small $records_small | make_fixture areas-4096
areas_description $areas_large $records_small | make_fixture areas-32767

# A quiet run in DIR; standard output is not wanted.
quiet_run() {  # DIR
  (cd "$1" && KORVIDEN_DRIVE_C=$1 "$korviden" PELLMORE -q >/dev/null)
}

# Every area must have got a full header, or a night would measure less
# than it claims.
check_headers() {  # DIR AREAS
  quiet_run "$1"
  local full
  full=$(find "$1" -maxdepth 1 -name '*.HDR' -size 1296c | wc -l)
  if [ "$full" -ne "$2" ]; then
    echo "error: $1: $full of $2 areas got a 1,296-byte header" >&2
    exit 1
  fi
}

# --- machine ------------------------------------------------------------------

echo
echo "== machine"
echo "cpu:      $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //') ($(nproc) threads online)"
echo "memory:   $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "kernel:   $(uname -sr)"
echo "load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min, before the runs)"
echo "fixtures: $work ($(df -PT "$work" | awk 'NR == 2 {print $2}'))"
echo "compiler: $(g++ --version | head -1)"
echo "tools:    $(hyperfine --version), $(python3 --version)"
for f in scan-100k/BBS/FILEDB/ALLFILES.DAT scan-1m/BBS/FILEDB/ALLFILES.DAT \
  areas-4096/BBS/FILEDB/ALLFILES.DAT areas-32767/BBS/FILEDB/ALLFILES.DAT \
  areas-32767/BBS/FILEAREA.DAT; do
  printf '          %-38s %12d bytes\n' "$f" "$(stat -c %s "$work/$f")"
done

# --- measuring --------------------------------------------------------------------

# Several hyperfine rounds, the commands in turn and their order reversed
# every other round; the run times of all rounds are pooled and the medians
# taken. PREPARE, when not empty, runs before every timed run (hyperfine
# --prepare) and is not measured. Prints the medians in seconds, in the
# order of the commands.
compare() {  # ROUNDS RUNS WARMUP TAG DIR PREPARE NAME COMMAND [NAME COMMAND]...
  local rounds=$1 runs=$2 warmup=$3 tag=$4 dir=$5 prepare=$6 round i
  shift 6
  local -a named=("$@") order prep=() jsons=() names=()
  for ((i = 0; i < ${#named[@]}; i += 2)); do names+=("${named[i]}"); done
  [ -z "$prepare" ] || prep=(--prepare "$prepare")
  : >"$work/$tag.log"
  for ((round = 1; round <= rounds; round++)); do
    order=()
    for ((i = 0; i < ${#named[@]}; i += 2)); do
      if ((round % 2)); then
        order+=(-n "${named[i]}" "${named[i + 1]}")
      else
        order=(-n "${named[i]}" "${named[i + 1]}" "${order[@]}")
      fi
    done
    (cd "$dir" && KORVIDEN_DRIVE_C=$dir hyperfine -N --style basic --warmup "$warmup" \
      --runs "$runs" "${prep[@]}" --export-json "$work/$tag-$round.json" "${order[@]}") \
      >>"$work/$tag.log" 2>&1 || { cat "$work/$tag.log" >&2; exit 1; }
    jsons+=("$work/$tag-$round.json")
  done
  python3 "$bench/stats.py" hyperfine "${jsons[@]}" >"$work/$tag.medians"
  local name
  for name in "${names[@]}"; do
    awk -F '\t' -v n="$name" '$1 == n {print $2}' "$work/$tag.medians"
  done | paste -sd ' '
}

q() { printf '%q' "$1"; }
grouped() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.0f%%", 100 * a / b}'; }
ms() { awk -v s="$1" 'BEGIN {printf "%.1f ms", s * 1000}'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN {print (v <= limit ? "met" : "MISSED")}'; }

results=()
missed=0
result() {  # WHAT FIGURE VERDICT
  results+=("$(printf '%-48s %-30s %s' "$1" "$2" "$3")")
  [ "$3" != MISSED ] || missed=1
}

# Both nights of one fixture. The unchanged night first, on the headers a
# quiet run has just written; then the changed night, each of its runs
# after plain_night plant has made every old header differ by one byte.
nights() {  # FIXTURE AREAS RECORDS UNCHANGED-LIMIT CHANGED-LIMIT CHANGED-ROUNDS -RUNS -WARMUP
  local fixture=$1 areas=$2 records=$3 unchanged_limit=$4 changed_limit=$5
  local changed_rounds=$6 changed_runs=$7 changed_warmup=$8
  local dir=$work/$1 database=BBS/FILEDB/ALLFILES.DAT medians inode kept label
  label="$(grouped "$records") records, $(grouped "$areas") areas"
  check_headers "$dir" "$areas"
  cat "$dir/$database" >/dev/null
  inode=$(stat -c %i "$dir/1.HDR")
  quiet_run "$dir"
  kept=rewritten
  [ "$(stat -c %i "$dir/1.HDR")" != "$inode" ] || kept=kept

  echo
  echo "== $label: the unchanged night (each header found as it would be written: $kept)"
  medians=$(compare "$rounds" "$runs" "$warmup" "$fixture-unchanged" "$dir" "" \
    korviden "$(q "$korviden") PELLMORE -q" \
    plain "$(q "$plain") unchanged $areas $database" \
    scan "$(q "$plain") scan $areas $database")
  local k_same p_same scan
  read -r k_same p_same scan <<<"$medians"
  local same_ratio
  same_ratio=$(ratio "$k_same" "$p_same")
  echo "korviden PELLMORE -q                 $(ms "$k_same")"
  echo "plain_night unchanged                $(ms "$p_same")"
  echo "plain_night scan (the read alone)    $(ms "$scan")" \
    "($(percent "$scan" "$p_same") of plain, $(percent "$scan" "$k_same") of korviden)"
  echo "ratio                                $same_ratio"
  result "unchanged night, $label" "${same_ratio}x (<= $unchanged_limit)" \
    "$(verdict "$same_ratio" "$unchanged_limit")"

  echo
  echo "== $label: the changed night (every old header different)"
  medians=$(compare "$changed_rounds" "$changed_runs" "$changed_warmup" "$fixture-changed" "$dir" "$(q "$plain") plant $areas" \
    korviden "$(q "$korviden") PELLMORE -q" \
    plain "$(q "$plain") changed $areas $database")
  local k_new p_new
  read -r k_new p_new <<<"$medians"
  local new_ratio
  new_ratio=$(ratio "$k_new" "$p_new")
  echo "korviden PELLMORE -q                 $(ms "$k_new")"
  echo "plain_night changed                  $(ms "$p_new")"
  echo "the scan's share                     $(percent "$scan" "$p_new") of plain," \
    "$(percent "$scan" "$k_new") of korviden (plain_night scan above)"
  echo "ratio                                $new_ratio"
  result "changed night, $label" "${new_ratio}x (<= $changed_limit)" \
    "$(verdict "$new_ratio" "$changed_limit")"
  check_headers "$dir" "$areas"
}

nights scan-1m $scan_areas $records_large 1.15 1.15 "$rounds" "$runs" "$warmup"
nights areas-4096 $areas_small $records_small 1.3 1.3 "$long_rounds" "$long_runs" "$long_warmup"
nights areas-32767 $areas_large $records_small 1.2 1.3 "$long_rounds" "$long_runs" "$long_warmup"

echo
echo "== peak resident memory (/usr/bin/time -f %M, median of 5)"
peak_kib() {  # DIR
  local i
  for i in 1 2 3 4 5; do
    (cd "$1" && KORVIDEN_DRIVE_C=$1 /usr/bin/time -f %M -o "$work/peak.out" \
      "$korviden" PELLMORE -q >/dev/null)
    cat "$work/peak.out"
  done | sort -n | sed -n 3p
}
peak_small=$(peak_kib "$work/scan-100k")
peak_large=$(peak_kib "$work/scan-1m")
echo "$records_small records   $peak_small KiB"
echo "$records_large records $peak_large KiB"
peak_max=$((peak_small > peak_large ? peak_small : peak_large))
peak_growth=$((peak_large - peak_small))
peak_growth=${peak_growth#-}  # either way
result "peak memory, 100,000 / 1,000,000 records" "$peak_small / $peak_large KiB (<= 8192)" \
  "$(verdict "$peak_max" 8192)"
# "The same" allows 128 KiB (32 pages) of allocator and stack noise.
result "peak memory difference, 100,000 / 1,000,000" "$peak_growth KiB (<= 128)" \
  "$(verdict "$peak_growth" 128)"

echo
echo "== screen mode: 80 x 25 pseudo-terminal, screen run up to the credits panel"
echo "   against the quiet run to its end, both started the same way"
# Alternating quiet and screen runs; the first $pty_warmup pairs are not kept.
pty_series() {  # DIR TAG
  local dir=$1 out=$work/pty-$2.txt i q s
  : >"$out"
  for ((i = 1; i <= pty_warmup + pty_runs; i++)); do
    if ((i % 2)); then
      q=$(cd "$dir" && KORVIDEN_DRIVE_C=$dir python3 "$bench/pty_run.py" -- "$korviden" PELLMORE -q)
      s=$(cd "$dir" && KORVIDEN_DRIVE_C=$dir python3 "$bench/pty_run.py" -- "$korviden" PELLMORE)
    else
      s=$(cd "$dir" && KORVIDEN_DRIVE_C=$dir python3 "$bench/pty_run.py" -- "$korviden" PELLMORE)
      q=$(cd "$dir" && KORVIDEN_DRIVE_C=$dir python3 "$bench/pty_run.py" -- "$korviden" PELLMORE -q)
    fi
    if ((i > pty_warmup)); then
      echo "quiet $q" >>"$out"
      echo "screen $s" >>"$out"
    fi
  done
  python3 "$bench/stats.py" pty "$out"
}
declare -A pty_mark pty_total pty_bytes_min pty_bytes_max
for size in 100k 1m; do
  series=$(pty_series "$work/scan-$size" "$size")
  while IFS=$'\t' read -r label mark total bmin bmax _; do
    pty_mark[$size-$label]=$mark
    pty_total[$size-$label]=$total
    pty_bytes_min[$size-$label]=$bmin
    pty_bytes_max[$size-$label]=$bmax
  done <<<"$series"
done
if [ "${pty_mark[1m-screen]}" = none ] || [ "${pty_mark[100k-screen]}" = none ]; then
  echo "error: the credits panel did not appear in every screen run" >&2
  exit 1
fi
screen_ratio=$(ratio "${pty_mark[1m-screen]}" "${pty_total[1m-quiet]}")
for size in 100k 1m; do
  echo "$size records: quiet $(ms "${pty_total[$size-quiet]}") to its end;" \
    "screen $(ms "${pty_mark[$size-screen]}") to the credits panel," \
    "$(ms "${pty_total[$size-screen]}") to its end (countdown cut short after 1 s)"
  echo "             bytes to the terminal: screen ${pty_bytes_min[$size-screen]} to" \
    "${pty_bytes_max[$size-screen]}, quiet ${pty_bytes_max[$size-quiet]}"
done
echo "ratio at $records_large records (screen to panel / quiet) $screen_ratio"
bytes_growth=$(ratio "${pty_bytes_max[1m-screen]}" "${pty_bytes_max[100k-screen]}")
echo "bytes at $records_large / bytes at $records_small records: $bytes_growth"
result "screen mode, 1,000,000 records / quiet" "${screen_ratio}x (<= 1.2)" \
  "$(verdict "$screen_ratio" 1.2)"
# A display painted per record would write ten times the bytes; one paced by
# the clock (a frame at most every 33 ms) grows only with the run's length.
result "terminal bytes, 100,000 / 1,000,000" \
  "${pty_bytes_max[100k-screen]} / ${pty_bytes_max[1m-screen]} (x$bytes_growth, <= 1.25)" \
  "$(verdict "$bytes_growth" 1.25)"

echo
echo "== summary (medians over alternating hyperfine rounds; $pty_runs pseudo-terminal runs per mode)"
printf '%s\n' "${results[@]}"
if [ -n "${BENCH_DIR:-}" ]; then echo "hyperfine logs and JSON: $work"; fi
if ((missed)); then
  echo "a target was missed" >&2
  exit 1
fi
