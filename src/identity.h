// Who the program is: the texts that name it on the screen, in the start-up
// line, in every header file and in --version. One place, beside the
// layers rather than in any of them, so that every subsystem can show them.
#pragma once

#include <string_view>

#include "build_version.h"  // made by CMake in the build directory

namespace korviden {

/// Shown on the main screen, in the start-up line and in the last line of
/// every header file.
inline constexpr std::string_view kProgramTitle = "KorVIDEN v2.03";

/// The maker's notice, right of the title in the title box and in the
/// start-up line.
inline constexpr std::string_view kMakerNotice = "File area header maker for Linux and Windows";

/// The maker's contact line, at the right end of the status line.
inline constexpr std::string_view kMakerContact = "README.md tells the rest";

/// The version of this build (the package's version), shown by --version.
inline constexpr std::string_view kProgramVersion = KORVIDEN_BUILD_VERSION;

/// Where this build's manual is, named by --help: "korviden(1)", or on
/// Windows the text file beside the program.
inline constexpr std::string_view kManualName = KORVIDEN_MANUAL_NAME;

}  // namespace korviden
