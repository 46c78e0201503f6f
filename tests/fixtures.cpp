/*
 * Encodes a sample BBS in memory and hands it to the fake platform as four files; names are glued
 * straight on, so both directories must end in a separator.
 */
#include "fixtures.h"

namespace korviden {

void InstallBbs(FakePlatform& platform, const sample_bbs::Bbs& bbs, const std::string& configName) {
  platform.AddFile(bbs.bbsDirectory + "MAKEWILD.DAT", sample_bbs::EncodeMakeWild(bbs));
  platform.AddFile(bbs.bbsDirectory + "FILEAREA.DAT", sample_bbs::EncodeFileArea(bbs));
  platform.AddFile(bbs.fileDbDirectory + "ALLFILES.DAT", sample_bbs::EncodeAllFiles(bbs));
  platform.AddFile(configName, sample_bbs::EncodeConfig(sample_bbs::ConfigLines(bbs)));
}

}  // namespace korviden
