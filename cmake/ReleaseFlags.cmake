# What the optimised builds (Release, RelWithDebInfo, MinSizeRel) on ELF
# systems add, for a program a distribution would ship. The hardening of
# Debian's own packages: checked buffer functions (_FORTIFY_SOURCE=2, which
# needs optimisation), stack protection, a
# position-independent executable, and relocations resolved and made
# read-only at start-up. Builds for debugging are left as they are, and the
# sanitizer builds go without the checked functions, which the sanitizers
# replace.
# A build of type None is a distribution's (Debian's dh_auto_configure asks
# for it): its optimisation and hardening come from the distribution's own
# flags (CFLAGS, CXXFLAGS, LDFLAGS, from dpkg-buildflags on Debian), and
# nothing here adds to them or overrides them.
include(CheckPIESupported)
if(WIN32 OR APPLE OR CMAKE_BUILD_TYPE STREQUAL "None")
  return()
endif()
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
if(NOT KORVIDEN_SANITIZE)
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_compile_options("$<${optimised}:-fstack-protector-strong>")
add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")

# The objects of these builds leave out where the source and build trees
# lie, so that two checkouts of one commit in different places give the same
# bytes (the build-id is a hash of the debug information too). The build
# tree is named last: GCC tries the last mapping first, and the build tree
# is often inside the source tree.
add_compile_options("$<${optimised}:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                    "$<${optimised}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>")
