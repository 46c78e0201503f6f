# The manual page's Windows reading as plain text with CR LF line ends, for
# the Windows zip, where no man command reads it: the page with its windows
# register set to 1 and the zip's folder named, formatted by groff for a
# plain terminal (no bold, underline or colour sequences), no word
# hyphenated (a path or a command split at a line's end could not be typed
# as it reads), headed as the Windows manual, every line ended the DOS way.
# A groff warning stops the build.
# Usage: cmake -DGROFF=... -DPAGE=korviden.1 -DFOLDER=<zip folder> -DOUTPUT=korviden.txt
#        -P PlainManualPage.cmake
file(READ "${PAGE}" page)
string(REGEX REPLACE "\n\\.nr windows 0\n" "\n.nr windows 1\n" page "${page}")
string(REGEX REPLACE "\n\\.ds zipfolder [^\n]*" "\n.ds zipfolder ${FOLDER}" page "${page}")
string(REGEX REPLACE "\n(\\.TH [^\n]*) \"User Commands\"\n" "\n\\1 \"Windows manual\"\n" page
       "${page}")
if(NOT page MATCHES "\n\\.nr windows 1\n" OR NOT page MATCHES "\n\\.ds zipfolder ${FOLDER}\n")
  message(FATAL_ERROR "${PAGE} has no \".nr windows 0\" or \".ds zipfolder\" line to set")
endif()
file(WRITE "${OUTPUT}.roff" "${page}")
execute_process(COMMAND "${GROFF}" -ww -man -rHY=0 -Tascii -P -cbou "${OUTPUT}.roff"
                OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
file(REMOVE "${OUTPUT}.roff")
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not format ${PAGE} (${status}): ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
