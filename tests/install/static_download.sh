#!/usr/bin/env bash
# The static download as `cpack -G TGZ` makes it in a static build
# (KORVIDEN_STATIC): its name and its one folder, each file's owner, modes
# and time (the commit's), the program static (static-pie where the build
# could link it so), stripped and for its processor, and run in an empty
# root directory holding only itself and the demo BBS (chroot; a program
# for another processor under qemu-user with that directory as its root),
# it writes the headers and output of this machine's dynamic build byte
# for byte. The README's install lines, run as written but into a
# temporary directory standing for /, install the program, its manual page
# and the documentation the page names, and the cron line of the installed
# page writes the demo's headers. Then a second build, from a copy of the
# source tree in another
# directory, gives the same archive, byte for byte. Skipped outside a git
# checkout (no commit to take the times from), and where no process can
# chroot (neither root nor a user namespace).
# Usage: static_download.sh CMAKE CPACK BUILD_DIR PROCESSOR NATIVE_KORVIDEN NATIVE_SAMPLE_BBS [QEMU]
. "$(dirname "$0")/common.sh"
cmake=$1
cpack=$2
build=$(realpath "$3")
processor=$4
korviden=$(realpath "$5")
sample_bbs=$(realpath "$6")
qemu=${7:-}
for tool in git readelf; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install git binutils)"
done
git_dir=$(git -C "$root" rev-parse --absolute-git-dir 2>/dev/null) || skip "not a git checkout"
export GIT_DIR=$git_dir  # the copy below has no .git of its own
unset SOURCE_DATE_EPOCH
# The archive's owner is the packer's: root, or root as fakeroot shows it.
as_root=()
if [ "$(id -u)" != 0 ]; then
  command -v fakeroot >/dev/null || skip "not root, and fakeroot is missing (Debian: apt-get install fakeroot)"
  as_root=(fakeroot)
fi
# The empty root is entered by chroot: as root, or as root in a user namespace.
enter=("$(command -v chroot)")
[ "$(id -u)" = 0 ] || enter=("$(command -v unshare)" -r "${enter[@]}")
if [ -z "$qemu" ]; then
  "${enter[@]}" / true 2>/dev/null || skip "chroot is not allowed here (not root, and no user namespaces)"
fi

cache_value() {  # cache_value BUILD NAME: a value from BUILD's CMakeCache.txt
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
name=korviden-$version-linux-$processor
make_archive() {  # make_archive BUILD OUT: cpack's output in OUT.log
  (cd "$1" && "${as_root[@]}" "$cpack" --config "$1/CPackConfig.cmake" -G TGZ -B "$2") >"$2.log" 2>&1
}
make_archive "$build" "$work/out"
check "cpack -G TGZ succeeds" [ $? = 0 ]
archive=$work/out/$name.tar.gz
check "archive named $name.tar.gz" [ -f "$archive" ]
[ -f "$archive" ] || { cat "$work/out.log" >&2; finish; exit; }

# Owner, modes and times: "MODE OWNER/GROUP DATE TIME NAME" a line.
commit_time=$(TZ=UTC date -d "@$(git log -1 --format=%ct)" '+%Y-%m-%d %H:%M:%S')
TZ=UTC tar --numeric-owner --full-time -tvzf "$archive" |
  awk '{print $1, $2, $4, $5, $6}' | LC_ALL=C sort -k5 >"$work/listing"
for file in LICENSE README.md korviden korviden-areas.schema.json korviden.1 pellmore.cfg.example; do
  mode=-rw-r--r--
  [ "$file" = korviden ] && mode=-rwxr-xr-x
  echo "$mode 0/0 $commit_time $name/$file"
done >"$work/expected"
check "the archive holds its folder with the program, schema, manual, licence, README and sample, owned by root, modes 755/644, the commit's time" \
  cmp -s "$work/listing" "$work/expected"
diff "$work/expected" "$work/listing" >&2

tar -xzf "$archive" -C "$work"
folder=$work/$name
program=$folder/korviden
for file in LICENSE README.md doc/pellmore.cfg.example doc/korviden-areas.schema.json; do
  check "$file is the source's" cmp -s "$folder/$(basename "$file")" "$root/$file"
done
check "the manual page is the source's with the paths under /usr/local" cmp -s "$folder/korviden.1" \
  <(sed -e 's|^\.ds bindir .*|.ds bindir /usr/local/bin|' \
    -e 's|^\.ds docdir .*|.ds docdir /usr/local/share/doc/korviden|' "$root/doc/korviden.1")
elf_type=$(readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
if [ "$(cache_value "$build" KORVIDEN_STATIC_PIE)" = 1 ]; then
  check "the program is static-pie (position-independent)" [ "$elf_type" = DYN ]
else
  check "the program is static at a fixed address" [ "$elf_type" = EXEC ]
fi
check "the program asks for no loader" [ -z "$(readelf -l "$program" | grep -i interp)" ]
check "the program needs no shared library" [ -z "$(readelf -d "$program" | grep NEEDED)" ]
check "the program is stripped" [ -z "$(readelf -S "$program" | grep -E '\.symtab|\.debug')" ]
machine=$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')
case $processor in
  x86_64) expected_machine="Advanced Micro Devices X86-64" ;;
  aarch64) expected_machine=AArch64 ;;
  *) expected_machine="(not known to this test)" ;;
esac
check "the program is for $processor ($machine)" [ "$machine" = "$expected_machine" ]

# The empty root: the program and the demo BBS, drive C: being the root.
make_demo "$sample_bbs" "$work/reference"
run_quiet "$korviden" "$work/reference" pellmore
empty=$work/empty-root
make_demo "$sample_bbs" "$empty"
cp "$program" "$empty/"
if [ -n "$qemu" ]; then
  (cd "$empty" && env -i KORVIDEN_DRIVE_C=/ "$qemu" -L "$empty" "$empty/korviden" pellmore -q \
    </dev/null >"$empty.out" 2>"$empty.err")
else
  env -i KORVIDEN_DRIVE_C=/ "${enter[@]}" "$empty" /korviden pellmore -q </dev/null >"$empty.out" 2>"$empty.err"
fi
check "in the empty root, the quiet run exits 0" [ $? = 0 ]
rm "$empty/korviden"
check "in the empty root, it writes the dynamic build's headers" \
  same_headers "$work/reference" "$empty"
check "in the empty root, its output is the dynamic build's" cmp -s "$work/reference.out" "$empty.out"
check "in the empty root, it writes nothing to stderr" [ ! -s "$empty.err" ]
cat "$empty.err" >&2

# The README's install lines, as a sysop runs them after unpacking, as
# root: here with the temporary directory $fake standing for /, so that
# su -c's command runs as this user.
fake=$work/fake-root
awk '/^### On any Linux: the static download/ {on = 1; next} /^#/ {on = 0}
  on && /^    tar -xzf / {block = 1} block && !/^    / {exit} block {print substr($0, 5)}' \
  "$root/README.md" >"$work/readme.sh"
check "the README has the static download's install lines" grep -q "su -c 'install " "$work/readme.sh"
sed -e "s|/usr/local/|$fake/usr/local/|g" -e "s|su -c '|bash -c '|" \
  -e "s|korviden-[0-9.]*-linux-x86_64|$name|g" "$work/readme.sh" >"$work/fake-readme.sh"
mkdir "$work/unpack"
cp "$archive" "$work/unpack/"
(cd "$work/unpack" && bash -e "$work/fake-readme.sh") >"$work/readme.out" 2>&1
check "the README's install lines end with status 0" [ $? = 0 ]
cat "$work/readme.out" >&2
page=$fake/usr/local/share/man/man1/korviden.1
check "the manual page is installed where man looks for it" [ -f "$page" ]
# The installed page's text with its strings filled in: every file it names
# under /usr/local is installed, and its cron line (joined where it goes
# on) runs the installed program.
bindir=$(sed -n 's/^\.ds bindir //p' "$page")
docdir=$(sed -n 's/^\.ds docdir //p' "$page")
sed -e "s|\\\\\*\[bindir\]|$bindir|g" -e "s|\\\\\*\[docdir\]|$docdir|g" -e 's/\\-/-/g' "$page" \
  >"$work/page"
paths=$(grep -oE '/usr/local/[^ ,;)\\]*' "$work/page" | sed 's/[.]$//' | sort -u)
check "the installed page names the sample configuration" grep -q '/pellmore.cfg.example$' <<<"$paths"
for path in $paths; do
  check "the installed page's $path is installed" [ -e "$fake$path" ]
done
cron=$(awk '/^15 4 \* \* \* / {on = 1} on {print; if (!/\\$/) exit}' "$work/page" | sed 's/\\$//' |
  tr -d '\n')
check "the installed page's cron line runs /usr/local/bin/korviden ($cron)" \
  grep -q ' /usr/local/bin/korviden pellmore -q' <<<"$cron"
# The BBS in /srv/bbs, the headers in /srv/bbs/lists, as the line has them.
make_demo "$sample_bbs" "$fake/srv/bbs"
mkdir "$fake/srv/bbs/lists"
mv "$fake/srv/bbs/PELLMORE.CFG" "$fake/srv/bbs/lists/"
command=${cron#15 4 \* \* \* }
command=${command//\/srv\//$fake/srv/}
command=${command//\/usr\/local\//${qemu:+$qemu }$fake/usr/local/}
env -i PATH=/usr/bin:/bin sh -c "$command" </dev/null >"$work/cron.out" 2>&1
check "the installed page's cron line ends with status 0" [ $? = 0 ]
check "the installed page's cron line writes the demo's headers" \
  same_headers "$work/reference" "$fake/srv/bbs/lists"

# A second build, elsewhere and later, of the same commit.
copy=$work/second/elsewhere/src
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$copy"
toolchain=$(cache_value "$build" CMAKE_TOOLCHAIN_FILE)
toolchain=${toolchain/#$root/$copy}  # the copy's own
arch=$(cache_value "$build" KORVIDEN_ARCH)
"$cmake" -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE="$(cache_value "$build" CMAKE_BUILD_TYPE)" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} ${arch:+-DKORVIDEN_ARCH="$arch"} \
  -DKORVIDEN_STATIC=ON -DKORVIDEN_TESTS=OFF \
  >"$work/second.log" 2>&1 &&
  "$cmake" --build "$copy/build" -j "${JOBS:-2}" --target korviden >>"$work/second.log" 2>&1 &&
  make_archive "$copy/build" "$work/second-out"
built=$?
check "the second copy is built and packed" [ $built = 0 ]
[ $built = 0 ] || cat "$work/second.log" "$work/second-out.log" >&2
check "the two builds give the same archive, byte for byte" \
  cmp "$archive" "$work/second-out/$name.tar.gz"

finish
