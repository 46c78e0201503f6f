// sample_bbs DESCRIPTION OUTDIR
//
// Writes a host BBS's MAKEWILD.DAT, FILEAREA.DAT and ALLFILES.DAT, and the
// file-list generator's configuration file PELLMORE.CFG, from a short text
// description. The BBS's directories are DOS directories on drive C:, and
// drive C: is OUTDIR: run the program in OUTDIR with KORVIDEN_DRIVE_C set
// to OUTDIR (the command prints the line to use).
//
// The description has one directive per line; blank lines and lines whose
// first non-blank character is "#" are passed over. A value that is the
// rest of a line may be written in double quotes to keep blanks at its
// ends; inside quotes \" and \\ stand for " and \.
//
//   bbs-directory BBS            MAKEWILD.DAT and FILEAREA.DAT (C:\BBS\)
//   filedb-directory BBS\FILEDB  ALLFILES.DAT (C:\BBS\FILEDB\); a directory
//                                with a drive letter is stored as written,
//                                with a "\" added when it ends in none
//   node 1                       node number, 0 to 255
//   date-format MM/DD/YY         the date layout named in MAKEWILD.DAT
//   area 1 General Utilities     the name of an area (FILEAREA.DAT)
//   area-count 40                the number of areas, when not the number named
//   records 12                   the record count of ALLFILES.DAT, when not
//                                the number of files
//   config KEY VALUE             a setting of the configuration file:
//                                directory (line 1, default the BBS directory),
//                                fill (6), selection (7, e.g. EXCLUDE 3),
//                                allow-marked (16), allow-flagged (17),
//                                replace-descriptions (20) (yes or no),
//                                replacement-text (21), replacement-list (22)
//   file WORD...                 one record of ALLFILES.DAT, in file order:
//                                area=1 name=PKZ204G.EXE size=202574
//                                date=1993-02-01 access=1994-03-05
//                                downloads=154 tie=3 desc="..." and the words
//                                marked, flagged, deleted; also mark=N, flags=N,
//                                record-mark=N, name-length=N, desc-length=N.
//                                Dates may be bare day numbers, numbers 0x hex.
//   generate files=1000000 areas=32767 seed=1
//                                pseudo-random records after the listed ones,
//                                over areas 1 to `areas`; areas without a name
//                                get made-up ones
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "sample_bbs/bbs_builder.h"

namespace {

namespace fs = std::filesystem;

char DriveOf(const std::string& dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':') return static_cast<char>(std::toupper(dosName[0]));
  return 'C';
}

bool WriteFile(const fs::path& path, const std::function<void(std::ostream&)>& fill) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) fill(out);
  out.close();
  if (!out) {
    std::cerr << "sample_bbs: cannot write " << path.string() << ": " << std::strerror(errno)
              << "\n";
    return false;
  }
  std::cout << "wrote " << path.string() << "\n";
  return true;
}

bool WriteBbs(const sample_bbs::Bbs& bbs, const fs::path& outDir) {
  using namespace sample_bbs;
  return WriteFile(sample_bbs::HostPath(outDir, bbs.bbsDirectory + "MAKEWILD.DAT"),
                   [&](std::ostream& out) { out << EncodeMakeWild(bbs); }) &&
         WriteFile(sample_bbs::HostPath(outDir, bbs.bbsDirectory + "FILEAREA.DAT"),
                   [&](std::ostream& out) { out << EncodeFileArea(bbs); }) &&
         WriteFile(sample_bbs::HostPath(outDir, bbs.fileDbDirectory + "ALLFILES.DAT"),
                   [&](std::ostream& out) {
                     WriteAllFiles(bbs, [&out](std::string_view piece) {
                       out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                     });
                   }) &&
         WriteFile(outDir / "PELLMORE.CFG",
                   [&](std::ostream& out) { out << EncodeConfig(ConfigLines(bbs)); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sample_bbs DESCRIPTION OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "sample_bbs: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  sample_bbs::Bbs bbs;
  std::string error;
  if (!sample_bbs::ParseDescription(text.str(), &bbs, &error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::error_code ignored;
  const fs::path outDir = fs::absolute(argv[2], ignored).lexically_normal();
  if (!WriteBbs(bbs, outDir)) return 1;

  std::set<char> drives = {DriveOf(bbs.bbsDirectory), DriveOf(bbs.fileDbDirectory)};
  std::string outText = outDir.string();
  if (outText.size() > 1 && outText.back() == '/') outText.pop_back();
  std::cout << "to run it:\n  cd " << outText << " &&";
  for (char drive : drives) std::cout << " KORVIDEN_DRIVE_" << drive << "=" << outText;
  std::cout << " korviden PELLMORE.CFG\n";
  return 0;
}
