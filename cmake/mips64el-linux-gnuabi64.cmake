# Debian mips64el: 64-bit MIPS, little-endian, the n64 ABI (bookworm; trixie
# has it no more). Built with Debian's mips64el-linux-gnuabi64 compiler;
# CTest runs the programs under qemu-mips64el.
set(korviden_triplet mips64el-linux-gnuabi64)
set(korviden_processor mips64)
set(korviden_qemu qemu-mips64el)
set(korviden_loader ld.so.1)
set(korviden_loader_directory lib64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
