# Debian ppc64el: 64-bit POWER, little-endian. Built with Debian's
# powerpc64le-linux-gnu compiler; CTest runs the programs under
# qemu-ppc64le.
set(korviden_triplet powerpc64le-linux-gnu)
set(korviden_processor ppc64le)
set(korviden_qemu qemu-ppc64le)
set(korviden_loader ld64.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
