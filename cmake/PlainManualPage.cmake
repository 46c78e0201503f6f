# The manual page as plain text with CR LF line ends, for the Windows zip,
# where no man command reads it: formatted by groff for a plain terminal
# (no bold, underline or colour sequences), every line ended the DOS way.
# Usage: cmake -DGROFF=... -DPAGE=korviden.1 -DOUTPUT=korviden.txt -P PlainManualPage.cmake
execute_process(COMMAND "${GROFF}" -man -Tascii -P -cbou "${PAGE}"
                OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not format ${PAGE} (${status}): ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
