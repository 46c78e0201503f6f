# Debian i386: 32-bit x86 (i686 and later). Built with Debian's
# i686-linux-gnu compiler; CTest runs the programs under qemu-i386, so that
# no 32-bit support of this machine's kernel is needed.
set(korviden_triplet i686-linux-gnu)
set(korviden_processor i686)
set(korviden_qemu qemu-i386)
set(korviden_loader ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
