# Sourced by the test scripts that start tools of their own: a tool that is
# missing, or a strace that may not trace here, makes the test a skip
# (status 77, which ctest reports as skipped), with the reason.

need_tools() {  # need_tools TOOL...
  local tool
  for tool; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (Debian: apt-get install ${tool##*/})"
      exit 77
    fi
  done
}

need_ptrace() {
  if ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace may not trace here (no ptrace)"
    exit 77
  fi
}
