# Debian s390x: IBM Z, 64-bit big-endian. Cross-builds with Debian's
# s390x-linux-gnu compiler; CTest runs the target's programs under qemu-s390x.
set(KORVIDEN_DEBIAN_ARCHITECTURE s390x)
set(korviden_triplet s390x-linux-gnu)
set(korviden_processor s390x)
set(korviden_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
