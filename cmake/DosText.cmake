# A text file with CR LF line ends, for the Windows zip: every line ended
# the DOS way, whatever the source had (LF or CR LF), the bytes otherwise
# unchanged.
# Usage: cmake -DINPUT=README.md -DOUTPUT=zip/README.md -P DosText.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
