# Read by cpack before each package is made (CPACK_PROJECT_CONFIG_FILE), so
# that what belongs to the person and the moment of packaging is taken when
# cpack runs, not when the build was configured:
# - the maintainer, from DEBFULLNAME and DEBEMAIL as Debian's own tools take
#   them, else from the cache variable KORVIDEN_DEB_MAINTAINER; with neither
#   there is no package, since no address may be made up;
# - SOURCE_DATE_EPOCH, when not given, from the commit of the source tree,
#   so that every time in the package is the commit's (cmake/SourceDateEpoch.cmake).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(debemail "$ENV{DEBEMAIL}")
set(debfullname "$ENV{DEBFULLNAME}")
if(debemail MATCHES "^(.*[^ ]) *<(.*)>$")  # DEBEMAIL may hold "Name <address>"
  if(debfullname STREQUAL "")
    set(debfullname "${CMAKE_MATCH_1}")
  endif()
  set(debemail "${CMAKE_MATCH_2}")
endif()
if(NOT debemail STREQUAL "")
  if(debfullname STREQUAL "")
    message(FATAL_ERROR "DEBEMAIL is set but DEBFULLNAME is not: the Maintainer field needs "
                        "a name beside the address (export DEBFULLNAME=\"Your Name\")")
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${debfullname} <${debemail}>")
elseif(NOT CPACK_KORVIDEN_DEB_MAINTAINER STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_KORVIDEN_DEB_MAINTAINER}")
else()
  message(FATAL_ERROR "The Debian package needs a maintainer: set DEBFULLNAME and DEBEMAIL, or "
                      "configure with -DKORVIDEN_DEB_MAINTAINER=\"Your Name <you@example.org>\"")
endif()
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>]*[^ <>] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "The maintainer must read \"Name <address>\", not "
                      "\"${CPACK_DEBIAN_PACKAGE_MAINTAINER}\"")
endif()

include(${CPACK_KORVIDEN_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
