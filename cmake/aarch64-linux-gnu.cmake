# Debian arm64: 64-bit ARM (a Raspberry Pi's 64-bit system). Built with
# Debian's aarch64-linux-gnu compiler; CTest runs the programs under
# qemu-aarch64.
set(korviden_triplet aarch64-linux-gnu)
set(korviden_processor aarch64)
set(korviden_qemu qemu-aarch64)
set(korviden_loader ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
