# Debian s390x: 64-bit IBM Z, big-endian. Built with Debian's
# s390x-linux-gnu compiler; CTest runs the programs under qemu-s390x.
set(korviden_triplet s390x-linux-gnu)
set(korviden_processor s390x)
set(korviden_qemu qemu-s390x)
set(korviden_loader ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
