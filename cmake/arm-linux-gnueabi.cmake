# Debian armel: 32-bit ARM with software floating point (ARMv5TE: no atomic
# exchange instructions). Built with Debian's arm-linux-gnueabi compiler;
# CTest runs the programs under qemu-arm.
set(korviden_triplet arm-linux-gnueabi)
set(korviden_processor armv5tel)
set(korviden_qemu qemu-arm)
set(korviden_loader ld-linux.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
