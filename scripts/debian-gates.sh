#!/usr/bin/env bash
# CI's gates for the Debian package, in Debian trixie's clean build root
# (scripts/debian.sh makes it once; every gate starts from it):
#   build        the source package of HEAD, then its binary package by
#                pbuilder, with every test run inside the build
#   lintian      trixie's lintian on the source and the binary package: no
#                error and no warning (overrides only with their reasons, in
#                debian/)
#   blhc         the build's log: every compiler and linker line carries the
#                build flags of dpkg-buildflags
#   autopkgtest  debian/tests on the installed package, in a clean root of
#                its own (chroot backend)
#   piuparts     install, remove and purge in a clean root
#   reprotest    two builds under different conditions give the same bytes
# The gate tools are installed in a copy of the build root, never on this
# machine (where some would upgrade its own packages). That root is made and
# its tools installed while the package builds; reprotest, which needs only
# the source package, starts once they are there, and lintian, blhc,
# autopkgtest and piuparts start together once the build is done. This is
# the shorter way on 2 cores as well (the build's tests and the tools'
# install leave the processors idle much of the time);
# GATES_SIDE_BY_SIDE=no runs the build, then the tools' install, then one
# gate after another in the order above. Each gate's result and time are
# printed at the end, in that order, and kept with the tools' output in
# build-debian/gates/; the run fails when a gate fails. JOBS sets the
# builds' parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

# --in-root BUILD_DEBIAN JOBS VERSION SIDE_BY_SIDE WATCHED_PID
if [ "${1:-}" = --in-root ]; then
  inside=1
  out=$2
  jobs=$3
  version=$4
  side_by_side=$5
  watched=$6
  results=$out/gates
else
  inside=0
  . scripts/debian.sh
  results=$out/gates
  side_by_side=${GATES_SIDE_BY_SIDE:-yes}
fi
summary=$results/summary
# The gates that check the built package; the gates in their order, which
# is the summary's whatever order they end in.
on_the_build="lintian blhc autopkgtest piuparts"
gates="build $on_the_build reprotest"

# note NAME RESULT START: NAME's line of the summary, in NAME.result.
note() {
  printf '%-12s %-7s %4ss\n' "$1" "$2" $(($(date +%s) - $3)) >"$results/$1.result.part"
  mv "$results/$1.result.part" "$results/$1.result"
}

# gate NAME COMMAND...: runs the gate, its output in NAME.log, and notes its
# result and time.
gate() {
  local name=$1 start status
  shift
  start=$(date +%s)
  echo "== gate $name"
  if "$@" >"$results/$name.log" 2>&1; then status=passed; else status=FAILED; fi
  note "$name" $status "$start"
  [ $status = passed ] || tail -n 40 "$results/$name.log"
}

passed() {
  grep -q "^$1 *passed" "$results/$1.result" 2>/dev/null
}

# --- Inside the tools' root ------------------------------------------------------

lintian_gate() {
  lintian --version
  lintian --info --display-info --pedantic --fail-on error,warning \
    "$out"/"$native_arch"/korviden_*_"$native_arch".changes
}

blhc_gate() {
  blhc --version
  # The package asks for every hardening flag (hardening=+all), bind-now
  # among them. blhc --all would also ask for -fPIE, which the compiler
  # applies by default and dpkg-buildflags therefore never passes.
  blhc --bindnow "$out/$native_arch/build.log"
}

# A clean root of its own, made from the build root, for the tests to install
# the package into.
testbed() {
  rm -rf "$1"
  mkdir -p "$1"
  tar -xzf "$base" -C "$1"
}

autopkgtest_gate() {
  local bed=/srv/autopkgtest-bed
  testbed "$bed"
  mount -t proc proc "$bed/proc"
  local status=0
  autopkgtest --output-dir "$results/autopkgtest" \
    "$out"/"$native_arch"/korviden_*_"$native_arch".deb "$out"/"$native_arch"/korviden_*.dsc \
    -- chroot "$bed" || status=$?
  umount "$bed/proc"
  rm -rf "$bed"
  return $status
}

piuparts_gate() {
  piuparts --basetgz "$base" --distribution trixie --mirror "$mirror main" \
    --tmpdir /srv "$out"/"$native_arch"/korviden_*_"$native_arch".deb
}

# Variations that this kind of machine allows (no FUSE for a disordered
# file system, no user namespaces for another user or host name).
reprotest_gate() {
  local dsc=$out/source/korviden_$version.dsc
  rm -rf "$results/reprotest"
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
    reprotest --verbosity 1 --store-dir "$results/reprotest" --min-cpus "$jobs" \
    --vary=-all,+environment,+build_path,+kernel,+aslr,+num_cpus,+time,+umask,+timezone,+locales,+exec_path,+home \
    "$dsc" -- null
}

install_tools() {
  apt-get install -y -q --no-install-recommends lintian blhc autopkgtest piuparts reprotest \
    faketime locales-all diffoscope-minimal
  apt-get build-dep -y -q -P nocheck "$out/source/korviden_$version.dsc"
}

# wait_for_build: until the build, outside this root, has its result; the
# root gives up when the script that runs the build is gone.
wait_for_build() {
  while [ ! -e "$results/build.result" ]; do
    kill -0 "$watched" 2>/dev/null || { echo "error: the build's script $watched is gone" >&2; exit 1; }
    sleep 1
  done
}

in_root() {
  export DEBIAN_FRONTEND=noninteractive
  native_arch=$(dpkg --print-architecture)
  base=$out/trixie.tar.gz
  mirror=$(sed -n 's/^deb \([^ ]*\) .*/\1/p' /etc/apt/sources.list | head -1)
  local start name pid pids=()
  start=$(date +%s)
  echo "== the gate tools, in trixie's root"
  install_tools >"$results/tools.log" 2>&1 ||
    { note tools FAILED "$start"; tail -n 30 "$results/tools.log"; exit 1; }
  note tools passed "$start"
  if [ "$side_by_side" = no ]; then
    for name in $on_the_build reprotest; do
      gate "$name" "${name}_gate"
    done
    return 0
  fi
  # Each runs in trees of its own (autopkgtest's bed, piuparts' directory
  # under /srv, reprotest's under /tmp), and writes only its own files in
  # build-debian/gates/.
  gate reprotest reprotest_gate &
  pids+=($!)
  wait_for_build
  if passed build; then
    for name in $on_the_build; do
      gate "$name" "${name}_gate" &
      pids+=($!)
    done
  fi
  for pid in "${pids[@]}"; do
    wait "$pid" || true
  done
}

if [ $inside = 1 ]; then
  in_root
  exit 0
fi

# --- On this machine ---------------------------------------------------------------

need_packages
rm -rf "$results"
mkdir -p "$results"
make_source
start=$(date +%s)
make_root
note root made "$start"

# The tools' root installs the tools, over the network that
# pbuilder_execute gives it, into an apt cache of its own (the build may be
# using the suite's).
tools_root() {
  execute_cache=$suite-gates pbuilder_execute bash "$PWD/scripts/debian-gates.sh" --in-root \
    "$out" "$jobs" "$version" "$side_by_side" $$ >"$results/root.log" 2>&1 ||
    tail -n 40 "$results/root.log"
  grep '^== ' "$results/root.log" || true
}

if [ "$side_by_side" = yes ]; then
  tools_root &
  tools_root_pid=$!
  gate build build_package
  wait "$tools_root_pid"
else
  gate build build_package
  if passed build; then tools_root; fi
fi
for name in root tools $gates; do
  cat "$results/$name.result" 2>/dev/null || true
done >"$summary"
echo "== the gates (build-debian/gates/)"
cat "$summary"
echo "== lintian's output"
sed -n '/^N: Using profile\|^[EWIPXON]: /p' "$results/lintian.log" 2>/dev/null || true
# The gates inside the tools' root wrote their output there: a failed one's
# is shown here, for a log that is all a CI run leaves.
failed=0
for name in $gates; do
  passed "$name" && continue
  echo "== gate $name did not pass; the end of build-debian/gates/$name.log:"
  tail -n 60 "$results/$name.log" 2>/dev/null || echo "(no log: the gate did not run)"
  failed=1
done
exit $failed
