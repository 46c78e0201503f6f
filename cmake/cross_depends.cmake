# CPack's project configuration file in a cross build: what
# cmake/DebianPackageTime.cmake sets in every build, and the package's Depends
# from the target's shared libraries. dpkg-shlibdeps finds them in the cross
# toolchain's directory, where Debian's cross packages name them
# libc6:<arch> or libgcc-s1-<arch>-cross; on the target they are the
# packages libc6 and libgcc-s1 of the same version, so the names are
# brought back to those. CPack's own dpkg-shlibdeps run cannot be told
# either, so it is off in a cross build and this file sets the field.
include(${CPACK_KORVIDEN_SOURCE_DIR}/cmake/DebianPackageTime.cmake)
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_KORVIDEN_TARGET_LIBRARIES)
  return()
endif()
set(scratch ${CPACK_KORVIDEN_BINARY_DIR}/cross-depends)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch}/debian)
file(TOUCH ${scratch}/debian/control)
# The target's architecture, so that dpkg-shlibdeps reads the program with
# the target's objdump (<triplet>-objdump): this machine's misreads some
# targets' relocations (mips64el's) and then finds no library.
set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
list(TRANSFORM CPACK_KORVIDEN_TARGET_LIBRARIES PREPEND -l OUTPUT_VARIABLE library_options)
execute_process(
  COMMAND dpkg-shlibdeps --ignore-missing-info -O ${library_options} ${CPACK_KORVIDEN_PROGRAM}
  WORKING_DIRECTORY ${scratch}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE substitution
  ERROR_VARIABLE problems)
file(REMOVE_RECURSE ${scratch})
if(NOT status EQUAL 0 OR NOT substitution MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${CPACK_KORVIDEN_PROGRAM} "
                      "in ${CPACK_KORVIDEN_TARGET_LIBRARIES}: ${problems}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${substitution}")
string(STRIP "${depends}" depends)
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
string(REPLACE "-${arch}-cross" "" depends "${depends}")
string(REPLACE ":${arch}" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
