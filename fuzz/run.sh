#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, then for every target runs the
# saved regression inputs (fuzz/regressions/<target>/) and the seed corpus
# (fuzz/corpus/<target>/) once, and fuzzes from them. New inputs go into a
# scratch folder of the build directory, never into the committed corpus.
# Exits non-zero when any target finds a crash, a leak, a time-out or a
# broken promise; the input that shows it is kept in build-fuzz/artifacts/,
# to be copied into fuzz/regressions/<target>/ once it is understood.
#
#   fuzz/run.sh --ci             about 12 seconds of fuzzing per target
#   fuzz/run.sh --seconds N      N seconds per target, for long runs
#   fuzz/run.sh --regressions    only the regression inputs and seeds, once
#   fuzz/run.sh --make-seeds     rewrites fuzz/corpus/ from fuzz_make_seeds
#
# Options: --jobs J fuzzes each target with J processes (libFuzzer's fork
# mode); --target NAME runs that target only. BUILD_DIR overrides build-fuzz.
# Needs clang++ and its libFuzzer runtime (Debian: clang, libclang-rt-14-dev)
# and GoogleTest (libgtest-dev) for the in-memory platform.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=ci
seconds=12
jobs=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) mode=ci; seconds=12 ;;
    --seconds) mode=fuzz; seconds=${2:?--seconds needs a number}; shift ;;
    --regressions) mode=regressions ;;
    --make-seeds) mode=seeds ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --target) only=${2:?--target needs a name}; shift ;;
    *) echo "usage: fuzz/run.sh [--ci | --seconds N | --regressions | --make-seeds] [--jobs J] [--target NAME]" >&2
       exit 2 ;;
  esac
  shift
done

build=${BUILD_DIR:-build-fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# Target name and the longest input it is given.
targets=(
  "fuzz_command_line 512"
  "fuzz_configuration 8192"
  "fuzz_host_files 12288"
  "fuzz_header_writer 2048"
  "fuzz_key_decoder 4096"
)

# --- Tools ---------------------------------------------------------------------
. "$root/scripts/packages.sh"
need clang++ clang
need_gtest
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
has_libfuzzer() {
  clang++ -fsanitize=fuzzer "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1
}
if ! has_libfuzzer; then
  clang_major=$(clang++ -dumpversion | cut -d. -f1)
  runtime="libclang-rt-${clang_major}-dev"
  if [ "${CI:-}" = true ] && command -v apt-get >/dev/null; then
    package_itself "$runtime"  # the libFuzzer runtime
    install_missing_packages
  fi
  if ! has_libfuzzer; then
    echo "error: clang++ cannot link libFuzzer; install it as root with: apt-get install $runtime" >&2
    exit 1
  fi
fi

# --- Build ---------------------------------------------------------------------
echo "== building the fuzz targets in $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DKORVIDEN_FUZZ=ON -DKORVIDEN_SANITIZE=ON -DKORVIDEN_TESTS=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --target fuzz_targets -j "$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -n 60 "$build/build.log" >&2; exit 1; }

if [ "$mode" = seeds ]; then
  rm -rf "$root/fuzz/corpus"
  "$build/fuzz/fuzz_make_seeds" "$root/fuzz/corpus"
  du -sh "$root/fuzz/corpus"/*
  exit 0
fi

# --- Runs ----------------------------------------------------------------------
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
total_runs=0
for entry in "${targets[@]}"; do
  read -r target max_len <<<"$entry"
  [ -n "$only" ] && [ "$only" != "$target" ] && continue
  binary="$build/fuzz/$target"
  corpus="$root/fuzz/corpus/$target"
  regressions="$root/fuzz/regressions/$target"
  scratch="$build/scratch/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$scratch" "$artifacts" "$(dirname "$log")"
  common=(-rss_limit_mb=2048 -timeout=20 -max_len="$max_len" -artifact_prefix="$artifacts/")

  # Every saved input once, each on its own.
  mapfile -t saved < <(find "$regressions" "$corpus" -type f 2>/dev/null | sort)
  if [ ${#saved[@]} -gt 0 ]; then
    if ! "$binary" "${common[@]}" "${saved[@]}" >"$log.saved" 2>&1; then
      echo "!! $target fails on a saved input:" >&2
      grep -E "broken promise|ERROR: |runtime error|Running:" "$log.saved" | tail -n 20 >&2 || true
      failed+=("$target")
      continue
    fi
  fi
  echo "== $target: ${#saved[@]} saved inputs pass"
  [ "$mode" = regressions ] && continue

  dirs=("$scratch")
  [ -d "$corpus" ] && dirs+=("$corpus")
  [ -d "$regressions" ] && dirs+=("$regressions")
  fork=()
  [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
  if "$binary" "${common[@]}" "${fork[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "${dirs[@]}" >"$log" 2>&1; then
    # The last status line counts the inputs run, in fork mode too.
    runs=$(grep -oE "^#[0-9]+" "$log" | tail -n 1 | tr -d '#' || true)
    runs=${runs:-0}
    total_runs=$((total_runs + runs))
    echo "== $target: $runs inputs in ${seconds}s, no finding ($(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true))"
  else
    echo "!! $target found something; its log is $log" >&2
    grep -E "broken promise|ERROR: |runtime error|SUMMARY|Test unit written" "$log" | head -n 20 >&2 || true
    failed+=("$target")
  fi
done

[ "$mode" = regressions ] || echo "== inputs run in all: $total_runs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "== no finding"
