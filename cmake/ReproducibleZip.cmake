# Makes the Windows zip, run by cpack once it has staged the zip's files
# (the External generator, CPACK_EXTERNAL_PACKAGE_SCRIPT): zip(1) packs the
# staged folder so that two builds of one commit give the same bytes
# wherever and whenever they are made. Every entry has the time of
# SOURCE_DATE_EPOCH (cmake/SourceDateEpoch.cmake), its mode 644 or, for the
# program, 755, no extra field (zip -X: no times of the build, no user or
# group of the builder), and the entries come in the order of their names.
# SHA256SUMS, beside the zip, holds its checksum in the form `sha256sum -c`
# reads.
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

# The staged files are in one folder, CPACK_KORVIDEN_ZIP_FOLDER, inside
# cpack's temporary directory.
set(folder "${CPACK_KORVIDEN_ZIP_FOLDER}")
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}/${folder}")
  message(FATAL_ERROR "No staged folder ${folder} in ${stage}")
endif()
set(package "${stage}/${CPACK_PACKAGE_FILE_NAME}.zip")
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
file(REMOVE "${package}")
run(${CMAKE_COMMAND} -E env TZ=UTC ${zip_program} -X -D -q -9 "${package}" ${files}
    WORKING_DIRECTORY "${stage}")
# cpack copies the zip from its own folder into this one (-B, or the build).
set(CPACK_EXTERNAL_BUILT_PACKAGES "${package}")
file(SHA256 "${package}" sum)
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sum}  ${CPACK_PACKAGE_FILE_NAME}.zip\n")
