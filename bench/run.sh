#!/usr/bin/env bash
# Benchmarks of a release build of korviden, each measured side by side with
# the plainest program that does the same input or output work:
#
#   scan         quiet run over 1,000,000 records (50 areas) against
#                `cat ALLFILES.DAT > /dev/null`, warm page cache  target <= 1.5x
#   memory       peak resident memory at 100,000 and 1,000,000 records
#                                         target <= 16 MiB, the same at both
#   area pass    quiet run over 32,767 areas that all have files against
#                bench/write_headers --rename (open/write/close of 32,767
#                files of 1,296 bytes, each renamed over the old one, as
#                the program puts a header in place)          target <= 1.3x;
#                and what the rename costs: write_headers --rename against
#                write_headers (unlink + open/write/close) at 4,096 areas,
#                shown, no target
#   per area     time per area of the quiet run at 4,096 and at 32,767 areas
#                                              target within 1.2 of each other
#   screen mode  the 1,000,000-record run painted on an 80 x 25 pseudo-
#                terminal, up to the credits panel, against the quiet run in
#                the same terminal                            target <= 1.2x;
#                bytes written to the terminal at 100,000 and 1,000,000
#                records                       target: no growth with records
#
# Usage: bash bench/run.sh
# Environment:
#   BENCH_DIR        where the fixtures go (kept, and reused when unchanged);
#                    default a temporary directory under /tmp, removed after
#   BENCH_BUILD_DIR  the release build directory (default build-bench)
#   BENCH_ROUNDS     alternating hyperfine rounds per comparison (default 6)
#   BENCH_RUNS       runs of each command per round (default 10; 5 for the
#                    32,767-area pass, whose runs take seconds)
#   BENCH_WARMUP     warmup runs of each command per round (default 3; 2 for
#                    the 32,767-area pass)
#   BENCH_PTY_RUNS   pseudo-terminal runs of each mode per size (default 10)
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
long_runs=${BENCH_RUNS:-5}
long_warmup=${BENCH_WARMUP:-2}
pty_runs=${BENCH_PTY_RUNS:-10}
pty_warmup=2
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
g++ -std=c++20 -O2 -Wall -Wextra -o "$build/write_headers" "$bench/write_headers.cpp"
korviden=$build/korviden
write_headers=$build/write_headers

# --- fixtures -------------------------------------------------------------------

description_head() {
  printf '%s\n' 'bbs-directory BBS' 'filedb-directory BBS\FILEDB' 'node 1' 'date-format MM/DD/YY'
}

scan_description() {  # RECORDS: pseudo-random records over few areas
  description_head
  echo "generate files=$1 areas=50 seed=1"
}

# Two files listed for every area, so that each area gets a full header;
# `generate files=0` only names the areas.
areas_description() {  # AREAS
  description_head
  echo "generate files=0 areas=$1 seed=1"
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
areas_description $areas_small | make_fixture areas-4096
areas_description $areas_large | make_fixture areas-32767

# A quiet run in DIR; standard output is not wanted.
quiet_run() {  # DIR
  (cd "$1" && KORVIDEN_DRIVE_C=$1 "$korviden" PELLMORE -q >/dev/null)
}

# Every area must have got a full header, or the area pass would measure
# less than it claims.
check_headers() {  # DIR AREAS
  quiet_run "$1"
  local full
  full=$(find "$1" -maxdepth 1 -name '*.HDR' -size 1296c | wc -l)
  if [ "$full" -ne "$2" ]; then
    echo "error: $1: $full of $2 areas got a 1,296-byte header" >&2
    exit 1
  fi
}
check_headers "$work/areas-4096" $areas_small
check_headers "$work/areas-32767" $areas_large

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

# Several hyperfine rounds, the two commands in turn and their order swapped
# each round; the run times of all rounds are pooled and the medians taken.
# Prints "median-a median-b" in seconds.
compare() {  # RUNS WARMUP TAG DIR NAME-A COMMAND-A NAME-B COMMAND-B
  local runs=$1 warmup=$2
  shift 2
  local tag=$1 dir=$2 round
  local -a first=(-n "$3" "$4") second=(-n "$5" "$6") jsons=()
  : >"$work/$tag.log"
  for ((round = 1; round <= rounds; round++)); do
    local -a order=("${first[@]}" "${second[@]}")
    ((round % 2)) || order=("${second[@]}" "${first[@]}")
    (cd "$dir" && KORVIDEN_DRIVE_C=$dir hyperfine -N --style basic --warmup "$warmup" \
      --runs "$runs" --export-json "$work/$tag-$round.json" "${order[@]}") >>"$work/$tag.log" 2>&1 ||
      { cat "$work/$tag.log" >&2; exit 1; }
    jsons+=("$work/$tag-$round.json")
  done
  python3 "$bench/stats.py" hyperfine "${jsons[@]}" >"$work/$tag.medians"
  awk -F '\t' -v a="$3" -v b="$5" '$1 == a {ma = $2} $1 == b {mb = $2} END {print ma, mb}' \
    "$work/$tag.medians"
}

q() { printf '%q' "$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.4f", a / b}'; }
ms() { awk -v s="$1" 'BEGIN {printf "%.1f ms", s * 1000}'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN {print (v <= limit ? "met" : "MISSED")}'; }

results=()
result() { results+=("$(printf '%-44s %-28s %s' "$1" "$2" "$3")"); }

echo
echo "== scan: $records_large records, quiet run against cat (page cache warm)"
cat "$work/scan-1m/BBS/FILEDB/ALLFILES.DAT" >/dev/null
medians=$(compare "$runs" "$warmup" scan "$work/scan-1m" \
  korviden "$(q "$korviden") PELLMORE -q" cat "cat BBS/FILEDB/ALLFILES.DAT")
read -r scan_k scan_cat <<<"$medians"
scan_ratio=$(ratio "$scan_k" "$scan_cat")
echo "korviden PELLMORE -q  $(ms "$scan_k")"
echo "cat ALLFILES.DAT      $(ms "$scan_cat")"
echo "ratio                 $scan_ratio"
result "scan, 1,000,000 records / cat" "${scan_ratio}x (<= 1.5)" "$(verdict "$scan_ratio" 1.5)"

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
result "peak memory, 100,000 / 1,000,000 records" "$peak_small / $peak_large KiB (<= 16384)" \
  "$(verdict "$peak_max" 16384)"
# "The same" allows 128 KiB (32 pages) of allocator and stack noise.
result "peak memory difference, 100,000 / 1,000,000" "$peak_growth KiB (<= 128)" \
  "$(verdict "$peak_growth" 128)"

echo
echo "== area pass: $areas_large areas with files, quiet run against write_headers --rename"
medians=$(compare "$long_runs" "$long_warmup" areas "$work/areas-32767" \
  korviden "$(q "$korviden") PELLMORE -q" write_headers "$(q "$write_headers") --rename $areas_large")
read -r area_k area_w <<<"$medians"
area_ratio=$(ratio "$area_k" "$area_w")
echo "korviden PELLMORE -q             $(ms "$area_k")"
echo "write_headers --rename $areas_large     $(ms "$area_w")"
echo "ratio                            $area_ratio"
result "area pass, 32,767 areas / write_headers --rename" "${area_ratio}x (<= 1.3)" \
  "$(verdict "$area_ratio" 1.3)"
check_headers "$work/areas-32767" $areas_large

echo
echo "== cost per area: $areas_small against $areas_large areas (nothing subtracted)"
medians=$(compare "$runs" "$warmup" areas-small "$work/areas-4096" \
  korviden "$(q "$korviden") PELLMORE -q" write_headers "$(q "$write_headers") --rename $areas_small")
read -r small_k small_w <<<"$medians"
per_small=$(awk -v t="$small_k" -v n=$areas_small 'BEGIN {printf "%.3f", t * 1e6 / n}')
per_large=$(awk -v t="$area_k" -v n=$areas_large 'BEGIN {printf "%.3f", t * 1e6 / n}')
per_w_small=$(awk -v t="$small_w" -v n=$areas_small 'BEGIN {printf "%.3f", t * 1e6 / n}')
per_w_large=$(awk -v t="$area_w" -v n=$areas_large 'BEGIN {printf "%.3f", t * 1e6 / n}')
per_spread=$(awk -v a="$per_small" -v b="$per_large" \
  'BEGIN {printf "%.4f", (a > b ? a / b : b / a)}')
echo "korviden       $areas_small areas: $(ms "$small_k"), $per_small us per area"
echo "korviden      $areas_large areas: $(ms "$area_k"), $per_large us per area"
echo "write_headers --rename  $areas_small areas: $(ms "$small_w"), $per_w_small us per area"
echo "write_headers --rename $areas_large areas: $(ms "$area_w"), $per_w_large us per area"
echo "spread (larger / smaller per-area cost) $per_spread"
result "per area, 4,096 / 32,767 areas" "$per_small / $per_large us, ${per_spread} (<= 1.2)" \
  "$(verdict "$per_spread" 1.2)"
check_headers "$work/areas-4096" $areas_small

echo
echo "== what the rename costs: write_headers --rename against write_headers, $areas_small areas"
medians=$(compare "$runs" "$warmup" rename-cost "$work/areas-4096" \
  rename "$(q "$write_headers") --rename $areas_small" unlink "$(q "$write_headers") $areas_small")
read -r rename_r rename_u <<<"$medians"
rename_ratio=$(ratio "$rename_r" "$rename_u")
echo "write_headers --rename $areas_small   $(ms "$rename_r")"
echo "write_headers $areas_small            $(ms "$rename_u")"
echo "ratio                           $rename_ratio"
result "rename over the old header / unlink + create" "${rename_ratio}x" "shown"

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
echo "== summary (medians over $rounds alternating hyperfine rounds; $pty_runs pseudo-terminal runs per mode)"
printf '%s\n' "${results[@]}"
if [ -n "${BENCH_DIR:-}" ]; then echo "hyperfine logs and JSON: $work"; fi
