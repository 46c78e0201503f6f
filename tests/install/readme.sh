#!/usr/bin/env bash
# The command blocks of README.md and HACKING.md, read from them and run as
# written, in their order, in a copy of the source tree, as a newcomer runs
# them after a fresh clone: the demo, a local entry in debian/changelog
# (after which the versions test must still pass), the build from source
# and its install into ~/.local (HOME is a directory of this run), the
# sysop's first run and the crontab lines with /srv/bbs standing for a demo
# BBS of this run (and /var/www/html for a web server's directory), the
# demo's JSON document and web page, and the developer's build with its tests, which must
# switch the tests on after the demo left them off and run some. There the
# build's ctest, given no -R of its own, runs only harness and versions:
# the rest of the suite is this run. A block that needs root, a package
# archive or a machine of its own is named with the reason it is not run
# here, and a block this test does not know fails it, so that a new block
# gets run or its reason written down here. Skipped outside a git checkout.
# Usage: readme.sh
. "$(dirname "$0")/common.sh"
command -v git >/dev/null || skip "git is missing (Debian: apt-get install git)"
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || skip "not a git checkout"

copy=$work/clone
mkdir -p "$copy" "$work/home" "$work/shims"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$copy"
rm -rf "$copy/build" "$copy/demo"
# At most JOBS (2) cores for the builds, whatever nproc says; ctest without
# an -R of its own runs only the two tests named.
jobs=${JOBS:-2}
printf '#!/bin/sh\necho %s\n' "$jobs" >"$work/shims/nproc"
real_ctest=$(command -v ctest)
cat >"$work/shims/ctest" <<EOF
#!/bin/sh
for word; do
  case \$word in -R|-N) exec "$real_ctest" "\$@" ;; esac
done
exec "$real_ctest" "\$@" -R '^(harness|versions)\$'
EOF
chmod +x "$work/shims/nproc" "$work/shims/ctest"
srv=$work/srv/bbs

# blocks FILE: each code block of FILE (indented by four or more after a
# blank line, or fenced as ```sh) into $work/blocks/FILE-N, its indentation
# removed; prints the names. Other fenced blocks show what is written.
blocks() {
  local name
  name=$(basename "$1" .md)
  awk -v out="$work/blocks/$name" '
    shell && /^```$/ {shell = 0; close(file); next}
    shell {print >file; next}
    /^```sh$/ {n++; shell = 1; file = out "-" n; print file; next}
    /^```/ {fence = !fence; next}
    fence {next}
    block && /^ *$/ {block = 0; close(file); next}
    block {print substr($0, indent + 1) >file; next}
    /^ *$/ {blank = 1; next}
    blank && match($0, /^    +/) {
      n++; indent = RLENGTH; block = 1; file = out "-" n; print file
      print substr($0, indent + 1) >file; blank = 0; next}
    {blank = 0}' "$1"
}
mkdir "$work/blocks"
in_copy() {  # in_copy FILE: runs FILE's commands in the copy, as a user's shell would
  (cd "$copy" && env HOME="$work/home" PATH="$work/shims:$work/home/.local/bin:$PATH" \
    JOBS="$jobs" bash -e "$1" </dev/null >"$1.out" 2>&1)
}
not_run() { echo "not run: $(head -n 1 "$1"): $2"; }
ran() {  # ran FILE LABEL: the block's status was 0
  check "$2 ends with status 0" [ "$3" = 0 ]
  [ "$3" = 0 ] || tail -n 30 "$1.out" >&2
}
version=$(sed -n 's/^project(korviden VERSION \([^ ]*\) .*/\1/p' "$root/CMakeLists.txt")
for file in README.md HACKING.md; do
  count=0
  for block in $(blocks "$root/$file"); do
    count=$((count + 1))
    first=$(head -n 1 "$block")
    label="$file: $first"
    case $first in
      'bash scripts/demo.sh')
        in_copy "$block"
        ran "$block" "$label" $?
        check "$label writes the demo's headers" cmp -s "$copy/demo/1.HDR" "$root/samples/pellmore-headers/1.HDR"
        ;;
      'DEBFULLNAME='*)
        command -v dch >/dev/null || { not_run "$block" "dch is missing (Debian: apt-get install devscripts)"; continue; }
        in_copy "$block"
        ran "$block" "$label" $?
        check "$label gives a local version" grep -q "^korviden ($version-[0-9]*+local1) " "$copy/debian/changelog"
        (cd "$copy" && bash tests/install/versions.sh "$version" >"$block.versions" 2>&1)
        check "after $label the versions test passes" [ $? = 0 ]
        ;;
      'cmake -S . -B build -DKORVIDEN_TESTS=OFF'*)
        in_copy "$block"
        ran "$block" "$label" $?
        check "$label installs the program into ~/.local" \
          [ -x "$work/home/.local/bin/korviden" -a -f "$work/home/.local/share/man/man1/korviden.1" ]
        ;;
      'cd demo')
        in_copy "$block"
        ran "$block" "$label" $?
        check "$label writes the demo's document" \
          cmp -s "$copy/demo/areas.json" "$root/samples/pellmore-outputs/areas.json"
        ;;
      'cd /srv/bbs/lists' | '15 4 * * * '*)
        # The sysop's own BBS: the demo BBS in $srv, with its configuration
        # file in the headers' directory; the crontab line's command run as
        # cron would, with the program the source install put into ~/.local
        # in place of the package's, and a web server's directory of this
        # run's own.
        rm -rf "$srv" "$work/www" && make_demo "$copy/build/sample_bbs" "$srv"
        mkdir "$srv/lists" "$work/www" && mv "$srv/PELLMORE.CFG" "$srv/lists/"
        sed -e "s|/srv/bbs|$srv|g" -e "s|^15 4 \* \* \* ||" -e "s|/var/www/html|$work/www|g" \
          -e "s|/usr/bin/korviden|$work/home/.local/bin/korviden|g" "$block" >"$block.here"
        if [ "${first#15}" != "$first" ]; then
          (cd / && env -i PATH=/usr/bin:/bin sh -e "$block.here" </dev/null >"$block.here.out" 2>&1)
        else
          in_copy "$block.here"
        fi
        ran "$block.here" "$label" $?
        check "$label writes the demo's headers" cmp -s "$srv/lists/1.HDR" "$root/samples/pellmore-headers/1.HDR"
        ;;
      'cmake -S . -B build -DKORVIDEN_TESTS=ON'*)
        in_copy "$block"
        ran "$block" "$label" $?
        check "$label runs tests" grep -q '100% tests passed, 0 tests failed out of [1-9]' "$block.out"
        ;;
      'ctest --test-dir build -R '*)
        in_copy "$block"
        ran "$block" "$label" $?
        ;;
      'bash scripts/test.sh') not_run "$block" "the whole suite: this run is part of it" ;;
      "su -c 'apt-get build-dep ./'"*) not_run "$block" "root, the package archive and a package build (the Debian gates build the package)" ;;
      'su -c '* | 'sudo '*) not_run "$block" "root and this machine's packages" ;;
      'tar -xzf korviden-'*) not_run "$block" "the static download's test runs it (scripts/static.sh)" ;;
      'korviden '*'<configfile> [-q]') not_run "$block" "the command line's form" ;;
      'korviden: '*) not_run "$block" "lines the program writes" ;;
      'bash scripts/'*) not_run "$block" "a script of its own, which CI runs" ;;
      'bash bench/run.sh') not_run "$block" "the benchmarks, for a machine that runs nothing else" ;;
      'dpkg --print-architecture'*) not_run "$block" "a Raspberry Pi" ;;
      *) check "$label is a block this test knows" false ;;
    esac
  done
  check "$file has command blocks" [ "$count" -gt 0 ]
done

finish
