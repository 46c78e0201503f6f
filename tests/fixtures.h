// Fixtures for tests: a sample BBS put into the in-memory platform.
#pragma once

#include <string>

#include "fake_platform.h"
#include "sample_bbs/bbs_builder.h"

namespace korviden {

/// Puts MAKEWILD.DAT, FILEAREA.DAT, ALLFILES.DAT and the configuration file
/// `configName` (in the current directory) of `bbs` into `platform`.
void InstallBbs(FakePlatform& platform, const sample_bbs::Bbs& bbs,
                const std::string& configName = "PELLMORE.CFG");

}  // namespace korviden
