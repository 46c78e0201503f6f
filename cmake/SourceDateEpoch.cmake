# Read by cpack before a package is made (CPACK_PROJECT_CONFIG_FILE):
# SOURCE_DATE_EPOCH, when not given, from the commit of the source tree, so
# that every time in the package is the commit's. The programs that cpack
# starts inherit it: strip writes it as a Windows program's time stamp.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_KORVIDEN_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "No commit to take the package's times from (not a git checkout, or no "
                    "git): set SOURCE_DATE_EPOCH for a reproducible package")
  endif()
endif()
