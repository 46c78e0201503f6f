# The static download for Linux users of any distribution (a build
# configured with -DKORVIDEN_STATIC=ON, for this machine or with a toolchain
# file): `cpack -G TGZ` makes korviden-<version>-linux-<processor>.tar.gz,
# one folder holding the program (linked statically with glibc and
# libstdc++, position-independent where the toolchain can link it so, and
# stripped), its manual page, the sample configuration, LICENSE and
# README.md. The manual page names the places the README's install lines
# put the files, under /usr/local. Debian has no musl C++
# library, so it is glibc, whose static library the program's few calls
# (files, directories, the terminal, signals) need nothing of at run time.
#
# The archive is the same bytes from every build of one commit: each file's
# time is SOURCE_DATE_EPOCH, or else the commit's
# (cmake/SourceDateEpoch.cmake, run by cpack), its owner root (cpack run by
# root or under fakeroot), its modes fixed (755 the program, 644 the rest).
include(CheckLinkerFlag)
check_linker_flag(CXX -static-pie KORVIDEN_STATIC_PIE)
if(KORVIDEN_STATIC_PIE)
  # Unset, the property adds no -pie, which would undo -static-pie.
  set_property(TARGET korviden PROPERTY POSITION_INDEPENDENT_CODE)
  target_compile_options(korviden PRIVATE -fPIE)
  target_link_options(korviden PRIVATE -static-pie)
else()
  # Without the position-independent start files (rcrt1.o) the program is
  # static at a fixed address (the property off adds -no-pie).
  set_target_properties(korviden PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_options(korviden PRIVATE -static)
endif()

set(KORVIDEN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/doc/korviden.1)
set(KORVIDEN_PAGE_COPY ${CMAKE_CURRENT_BINARY_DIR}/static/korviden.1)
set(KORVIDEN_PAGE_PREFIX /usr/local)
set(KORVIDEN_BINDIR ${CMAKE_INSTALL_BINDIR})
set(KORVIDEN_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(ManualPageForPrefix)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVIDEN_PAGE})
install(TARGETS korviden RUNTIME DESTINATION .)
install(FILES ${KORVIDEN_PAGE_COPY} LICENSE README.md doc/pellmore.cfg.example
              doc/korviden-areas.schema.json DESTINATION .)

set(static_processor ${CMAKE_SYSTEM_PROCESSOR})
if(static_processor STREQUAL "arm64")
  set(static_processor aarch64)
endif()
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME korviden-${PROJECT_VERSION}-linux-${static_processor})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
set(CPACK_KORVIDEN_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
