# Run by cpack after it has made the Windows zip (CPACK_POST_BUILD_SCRIPTS):
# the zip made again from the same staged files with zip(1), so that two
# builds of one commit give the same bytes wherever and whenever they are
# made. CPack's own zip keeps each file's times from the build (access and
# change times included) and the builder's user and group; here every entry
# has the time of SOURCE_DATE_EPOCH (cmake/SourceDateEpoch.cmake), its mode
# 644 or, for the program, 755, no extra field (zip -X), and the entries
# come in the order of their names. SHA256SUMS, beside the zip, holds its
# checksum in the form `sha256sum -c` reads.
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
find_program(zip_program zip)
if(NOT zip_program)
  message(FATAL_ERROR "The Windows zip is made with zip (Debian package zip)")
endif()
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set: the zip's times would be the build's")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

set(sums "")
# The staged files are in one folder, CPACK_KORVIDEN_ZIP_FOLDER, inside
# cpack's temporary directory.
set(folder "${CPACK_KORVIDEN_ZIP_FOLDER}")
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT IS_DIRECTORY "${stage}/${folder}")
    message(FATAL_ERROR "No staged folder ${folder} in ${stage}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/${folder}/*")
  list(SORT files)
  foreach(file IN LISTS files)
    if(file MATCHES "\\.exe$")
      file(CHMOD "${stage}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${stage}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    run(touch -d "@${epoch}" "${stage}/${file}")
  endforeach()
  # A zip entry's time is the local time of the day: UTC, the same anywhere.
  file(REMOVE "${package}.new")
  run(${CMAKE_COMMAND} -E env TZ=UTC ${zip_program} -X -D -q -9 "${package}.new" ${files}
      WORKING_DIRECTORY "${stage}")
  file(RENAME "${package}.new" "${package}")
  file(SHA256 "${package}" sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
# cpack copies the zip from its own folder into this one (-B, or the build).
if(sums)
  file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
endif()
