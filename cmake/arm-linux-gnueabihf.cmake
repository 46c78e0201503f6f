# Debian armhf: 32-bit ARM with hardware floating point (a Raspberry Pi's
# 32-bit system). Built with Debian's arm-linux-gnueabihf compiler; CTest
# runs the programs under qemu-arm.
set(korviden_triplet arm-linux-gnueabihf)
set(korviden_processor armv7l)
set(korviden_qemu qemu-arm)
set(korviden_loader ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
