# Debian arm64: 64-bit ARM. Cross-builds with Debian's
# aarch64-linux-gnu compiler; CTest runs the target's programs under qemu-aarch64.
set(KORVIDEN_DEBIAN_ARCHITECTURE arm64)
set(korviden_triplet aarch64-linux-gnu)
set(korviden_processor aarch64)
set(korviden_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
