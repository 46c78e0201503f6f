# Run by cpack on the files staged for the Debian package, before it is
# made (CPACK_PRE_BUILD_SCRIPTS): what a Debian binary package must hold
# beyond what `cmake --install` puts down.
# - The program stripped as Debian strips it, without .comment.
# - Manual pages compressed with gzip -9n (no name, no time: the same bytes
#   on every build).
# - /usr/share/doc/korviden/changelog.gz, made from CHANGELOG.md in the
#   format of a Debian changelog, its top entry the package's version.
# - /usr/share/doc/korviden/copyright, machine-readable, its licence text
#   taken from LICENSE (which, like CHANGELOG.md, the package then leaves
#   out).
# - The lintian overrides, each with its reason.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(source "${CPACK_KORVIDEN_SOURCE_DIR}")
set(docdir "${stage}/share/doc/${CPACK_PACKAGE_NAME}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

function(put_file path text)  # a regular file of the package, mode 644
  file(WRITE "${path}" "${text}")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(gzip_file path)
  run(gzip -9nf "${path}")
  file(CHMOD "${path}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# The date of a changelog heading, YYYY-MM-DD, as a Debian changelog writes
# it: "Fri, 25 Dec 2026 00:00:00 +0000".
function(changelog_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-0*([1-9][0-9]?)-0*([1-9][0-9]?)$")
    message(FATAL_ERROR "CHANGELOG.md: \"${iso}\" is not a date YYYY-MM-DD")
  endif()
  set(y ${CMAKE_MATCH_1})
  set(m ${CMAKE_MATCH_2})
  set(d ${CMAKE_MATCH_3})
  # Days since 1970-01-01 of a proleptic Gregorian date, years counted from
  # March so that the leap day ends the year.
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR seconds "(${era} * 146097 + ${doe} - 719468) * 86400")
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})  # string(TIMESTAMP) formats this time
  string(TIMESTAMP text "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# CHANGELOG.md: "## VERSION (YYYY-MM-DD)" headings, each followed by "- "
# items whose further lines are indented by two blanks.
function(debian_changelog out)
  # A CMake list cannot hold ";" or unbalanced brackets: they travel as
  # control characters while the file is taken line by line.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  file(READ "${source}/CHANGELOG.md" markdown)
  string(REPLACE ";" "${semicolon}" markdown "${markdown}")
  string(REPLACE "[" "${open}" markdown "${markdown}")
  string(REPLACE "]" "${close}" markdown "${markdown}")
  string(REPLACE "\n" ";" lines "${markdown}")
  set(text "")
  set(entry "")
  set(first_version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
      set(version "${CMAKE_MATCH_1}")
      changelog_date("${CMAKE_MATCH_2}" date)
      if(first_version STREQUAL "")
        set(first_version "${version}")
      endif()
      string(APPEND text "${entry}")
      string(APPEND text "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
      set(entry "\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n\n")
    elseif(first_version STREQUAL "")  # the file's own introduction
    elseif(line MATCHES "^- (.*)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "CHANGELOG.md: a line that is no heading, item or item's line: ${line}")
    endif()
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" entry "${entry}")
  string(APPEND text "${entry}")
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  if(NOT first_version STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "CHANGELOG.md's top entry is version \"${first_version}\", the project's "
                        "is ${CPACK_PACKAGE_VERSION}: add its entry")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The licence in a DEP-5 paragraph: every line indented by a blank, an
# empty line written as " .".
function(debian_copyright out)
  file(READ "${source}/LICENSE" license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holder "${license}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" license "${license}")
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license " ${license}")
  string(CONCAT text
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
      "Upstream-Contact: ${CPACK_PACKAGE_VENDOR}\n"
      "\n"
      "Files: *\n"
      "Copyright: ${holder}\n"
      "License: Expat\n"
      "${license}\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB programs "${stage}/bin/*")
foreach(program IN LISTS programs)
  run("${CPACK_KORVIDEN_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
      "${program}")
endforeach()

file(GLOB_RECURSE pages "${stage}/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()

# The copyright file and the Debian changelog carry LICENSE and CHANGELOG.md.
file(REMOVE "${docdir}/LICENSE" "${docdir}/CHANGELOG.md")
debian_changelog(changelog)
put_file("${docdir}/changelog" "${changelog}")
gzip_file("${docdir}/changelog")
debian_copyright(copyright)
put_file("${docdir}/copyright" "${copyright}")

file(READ "${source}/packaging/debian/lintian-overrides" overrides)
file(MAKE_DIRECTORY "${stage}/share/lintian/overrides")
put_file("${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}" "${overrides}")

# Every directory 755, whatever the umask of the build and of cpack: the
# staging area's directories are made with the umask's modes.
file(GLOB_RECURSE directories LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(directory IN LISTS directories)
  if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    file(CHMOD "${directory}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
