# Debian riscv64: 64-bit RISC-V (RV64GC, double-precision float ABI). Built
# with Debian's riscv64-linux-gnu compiler; CTest runs the programs under
# qemu-riscv64.
set(korviden_triplet riscv64-linux-gnu)
set(korviden_processor riscv64)
set(korviden_qemu qemu-riscv64)
set(korviden_loader ld-linux-riscv64-lp64d.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
