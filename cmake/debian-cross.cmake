# The toolchain of every Linux cross build, for the Debian architecture
# KORVIDEN_ARCH (cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake
# -DKORVIDEN_ARCH=armhf): Debian's cross compiler for its triplet, the
# target's libraries from the cross toolchain's directory (/usr/<triplet>),
# and qemu-user to run the target's programs here. The architecture's
# processor, emulator and loader come from scripts/architectures.txt, its
# triplet from dpkg-architecture.
if(NOT KORVIDEN_ARCH)
  message(FATAL_ERROR "Set KORVIDEN_ARCH to a Debian architecture of scripts/architectures.txt")
endif()
# The checks CMake compiles in projects of their own need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVIDEN_ARCH)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/architectures.txt korviden_table REGEX "^${KORVIDEN_ARCH} ")
if(NOT korviden_table)
  message(FATAL_ERROR "${KORVIDEN_ARCH} is not in scripts/architectures.txt")
endif()
string(REGEX REPLACE " +" ";" korviden_row "${korviden_table}")
list(GET korviden_row 1 korviden_processor)
list(GET korviden_row 2 korviden_qemu)
list(GET korviden_row 3 korviden_loader)
execute_process(COMMAND dpkg-architecture -a ${KORVIDEN_ARCH} -qDEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE korviden_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE korviden_status)
if(NOT korviden_status EQUAL 0 OR NOT korviden_triplet)
  message(FATAL_ERROR "dpkg-architecture does not know ${KORVIDEN_ARCH} (Debian package dpkg-dev)")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${korviden_processor})

set(CMAKE_C_COMPILER ${korviden_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${korviden_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${korviden_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator starts the target's dynamic loader, which finds the target's
# libraries in the cross toolchain's directory. qemu's own -L would do the
# same, but it also shows that directory in place of any absolute name that
# exists in both, "/" among them, and so a name looked up from the root.
find_program(korviden_qemu_program NAMES ${korviden_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${korviden_qemu_program} /usr/${korviden_triplet}/${korviden_loader}
    --library-path /usr/${korviden_triplet}/lib)
