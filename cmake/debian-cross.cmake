# The part that every Linux cross build shares: Debian's cross compiler for
# the triplet, the target's libraries from the cross toolchain's directory
# (/usr/<triplet>), and qemu-user to run the target's programs here.
# Included by the toolchain file of each target after it has set
# korviden_triplet, korviden_processor, korviden_qemu, korviden_loader (the
# target's dynamic loader, in /usr/<triplet>/lib unless
# korviden_loader_directory names another).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${korviden_processor})

set(CMAKE_C_COMPILER ${korviden_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${korviden_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${korviden_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT korviden_loader_directory)
  set(korviden_loader_directory lib)
endif()

# The emulator starts the target's dynamic loader, which finds the target's
# libraries in the cross toolchain's directory. qemu's own -L would do the
# same, but it also shows that directory in place of any absolute name that
# exists in both, "/" among them, and so a name looked up from the root.
find_program(korviden_qemu_program NAMES ${korviden_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${korviden_qemu_program}
    /usr/${korviden_triplet}/${korviden_loader_directory}/${korviden_loader}
    --library-path /usr/${korviden_triplet}/lib)
