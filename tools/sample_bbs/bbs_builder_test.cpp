// The sample-BBS builder: the bytes its encoders put at each field's offset,
// and what the description reader accepts and refuses.
#include "sample_bbs/bbs_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace sample_bbs {
namespace {

// Reads the low byte first. The casts to uint8_t matter because char may be signed: without them a
// byte such as 0xFE would sign-extend and set all the higher bits of the result. The caller must
// keep offset + 1 inside the string.
uint32_t At16(const std::string& bytes, size_t offset) {
  return static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8;
}

// The low half comes first too, so the bytes 01 02 03 04 give 0x0201 | 0x0403 << 16 = 0x04030201.
// At16 returns an unsigned value, so a high bit can be shifted into bit 31 without signed
// overflow.
uint32_t At32(const std::string& bytes, size_t offset) {
  return At16(bytes, offset) | At16(bytes, offset + 2) << 16;
}

TEST(DayNumber, CountsDaysSinceTheLastDayOf1899) {
  EXPECT_EQ(DayNumber(1900, 1, 1), 1);
  // 31 + 28 + 1 = 60; a rule that took every fourth year as a leap year would give 61 and shift
  // the later dates by one.
  EXPECT_EQ(DayNumber(1900, 3, 1), 60);  // 1900 is no leap year
  EXPECT_EQ(DayNumber(1980, 1, 1), 29220);
  EXPECT_EQ(DayNumber(1996, 3, 1), DayNumber(1996, 2, 28) + 2);
  // The last day a uint16_t can hold. The next one would be 65536, which is why the parser test
  // below expects 2079-06-06 to be refused.
  EXPECT_EQ(DayNumber(2079, 6, 5), 65535);
}

TEST(EncodeMakeWild, PutsTheFieldsAtTheirOffsets) {
  Bbs bbs;
  // Three characters more than the 67 the field holds, so 64 of the X's are stored while the
  // length byte still says 70.
  bbs.fileDbDirectory = "D:\\" + std::string(67, 'X');  // 70 characters
  bbs.nodeNumber = 255;
  bbs.areaCount = -2;
  bbs.dateFormat = "YYYY/MM/DD";
  const std::string bytes = EncodeMakeWild(bbs);
  ASSERT_EQ(bytes.size(), 1156u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[130]), 70);  // the length kept, the text cut
  EXPECT_EQ(bytes.substr(131, 67), "D:\\" + std::string(64, 'X'));
  EXPECT_EQ(static_cast<uint8_t>(bytes[1103]), 255);
  // -2 as a 16-bit two's complement number: a negative count is stored as given, not clamped to
  // zero.
  EXPECT_EQ(At16(bytes, 1105), 0xFFFEu);
  EXPECT_EQ(bytes[1115], 10);
  EXPECT_EQ(bytes.substr(1116, 10), "YYYY/MM/DD");
  // 1126 + 30 = 1156, so this covers everything from the end of the ten-character date format to
  // the end of the record.
  EXPECT_EQ(bytes.substr(1126), std::string(30, '\0'));
  // With the override emptied, the count falls back to the number of names.
  bbs.areaCount.reset();
  bbs.areaNames = {"A", "B", "C"};
  EXPECT_EQ(At16(EncodeMakeWild(bbs), 1105), 3u);
}

TEST(EncodeFileArea, OneRecordOf119BytesPerArea) {
  Bbs bbs;
  bbs.areaNames = {"General", std::string(35, 'L')};
  const std::string bytes = EncodeFileArea(bbs);
  ASSERT_EQ(bytes.size(), 238u);
  // The hex escape ends at the G because G is no hex digit. A name starting with A to F would be
  // swallowed into the escape and need a split literal.
  EXPECT_EQ(bytes.substr(0, 8), "\x07General");
  EXPECT_EQ(bytes[119], 35);
  // The second record starts at 119, so its text starts at 120. Only 30 of the 35 characters are
  // stored, and the byte after them must be zero rather than a 31st L.
  EXPECT_EQ(bytes.substr(120, 31), std::string(30, 'L') + '\0');
}

TEST(EncodeFileRecord, PutsTheFieldsAtTheirOffsets) {
  File file;
  // Four different bytes, so a wrong byte order cannot pass unnoticed; the tie-break value below
  // serves the same way.
  file.recordMark = 0x04030201;
  file.size = -2;
  // 16 characters, of which 12 are stored at offsets 9 to 20; the length byte still says 16.
  file.name = "LONGFILENAME.ZIP";
  file.mark = 9;
  file.date = 0xFFFF;
  file.tieBreak = 0x11223344;
  file.lastAccess = 0x1234;
  file.description = std::string(80, 'd');
  file.flags = 0x40;
  file.downloads = INT16_MIN;
  file.area = 300;
  const std::string bytes = EncodeFileRecord(file);
  ASSERT_EQ(bytes.size(), 316u);
  EXPECT_EQ(At32(bytes, 0), 0x04030201u);
  EXPECT_EQ(At32(bytes, 4), 0xFFFFFFFEu);
  EXPECT_EQ(bytes[8], 16);
  EXPECT_EQ(bytes.substr(9, 12), "LONGFILENAME");
  EXPECT_EQ(bytes[21], 9);  // the mark byte, not the rest of the name
  EXPECT_EQ(At16(bytes, 36), 0xFFFFu);
  EXPECT_EQ(At32(bytes, 38), 0x11223344u);
  EXPECT_EQ(At16(bytes, 42), 0x1234u);
  EXPECT_EQ(bytes[78], 80);
  EXPECT_EQ(bytes.substr(79, 75), std::string(75, 'd'));
  EXPECT_EQ(At16(bytes, 156), 0x40u);
  EXPECT_EQ(At16(bytes, 158), 0x8000u);
  EXPECT_EQ(At16(bytes, 162), 300u);
  // A set zero must win over the 16 characters of the name: the override is chosen by whether the
  // optional holds a value, not by whether that value is nonzero.
  file.nameLength = 0;
  file.descriptionLength = 200;
  EXPECT_EQ(EncodeFileRecord(file)[8], 0);
  EXPECT_EQ(static_cast<uint8_t>(EncodeFileRecord(file)[78]), 200);
}

TEST(EncodeAllFiles, AHeaderWithTheCountThenTheRecordsInOrder) {
  Bbs bbs;
  File file;
  file.name = "ONE";
  bbs.files.push_back(file);
  file.name = "TWO";
  bbs.files.push_back(file);
  std::string bytes = EncodeAllFiles(bbs);
  // The header is as long as one record, so two files make three blocks and record i (from 0)
  // starts at 316 * (i + 1).
  ASSERT_EQ(bytes.size(), 3u * 316);
  EXPECT_EQ(At32(bytes, 8), 2u);
  EXPECT_EQ(bytes.substr(0, 8), std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(316, 316), EncodeFileRecord(bbs.files[0]));
  EXPECT_EQ(bytes.substr(632, 316), EncodeFileRecord(bbs.files[1]));
  // The override changes the stored count, even to a negative number; it need not agree with the
  // records that follow.
  bbs.recordCount = -7;
  EXPECT_EQ(At32(EncodeAllFiles(bbs), 8), static_cast<uint32_t>(-7));
}

TEST(WriteAllFiles, StreamsGeneratedFilesInPiecesThatMakeTheSameBytes) {
  Bbs bbs;
  // One listed file with default fields, so the generated ones start at the third block: header,
  // listed file, generated file 0.
  bbs.files.resize(1);
  bbs.generate = Generator{1000, 40, 7};
  std::string streamed;
  size_t pieces = 0;
  // The view is copied into the string during the call, so nothing here relies on the piece
  // staying valid afterwards.
  WriteAllFiles(bbs, [&](std::string_view piece) {
    EXPECT_LE(piece.size(), 64u * 1024);
    streamed.append(piece);
    ++pieces;
  });
  // 1002 * 316 = 316632 bytes, which at 65536 a piece takes at least five calls.
  EXPECT_GT(pieces, 1u);
  ASSERT_EQ(streamed, EncodeAllFiles(bbs));
  ASSERT_EQ(streamed.size(), 1002u * 316);
  EXPECT_EQ(At32(streamed, 8), 1001u);
  EXPECT_EQ(streamed.substr(2 * 316, 316), EncodeFileRecord(GeneratedFile(*bbs.generate, 0)));
  // No area is named here, so both the stored count and the FILEAREA.DAT records come from the
  // generator's 40 areas.
  EXPECT_EQ(AreaCount(bbs), 40);
  EXPECT_EQ(EncodeFileArea(bbs).size(), 40u * 119);
}

TEST(GeneratedFile, TheSameSeedGivesTheSameFilesWithinTheirAreas) {
  const Generator generator{100, 5, 1};
  int other = 0;
  for (int32_t i = 0; i < 100; ++i) {
    const File file = GeneratedFile(generator, i);
    // File has no equality operator, so the encoded records are compared instead.
    EXPECT_EQ(EncodeFileRecord(file), EncodeFileRecord(GeneratedFile(generator, i)));
    EXPECT_GE(file.area, 1);
    EXPECT_LE(file.area, 5);
    EXPECT_EQ(file.name.size(), 12u);
    EXPECT_EQ(file.name[8], '.');
    EXPECT_LE(file.description.size(), 75u);
    // Two seeds may happen to agree on a file now and then, so the differing ones are counted and
    // a few matches tolerated.
    if (EncodeFileRecord(file) != EncodeFileRecord(GeneratedFile(Generator{100, 5, 2}, i))) ++other;
  }
  EXPECT_GT(other, 90);
}

// The same files on every compiler and target: a test on one machine pins
// what the others must make (the cross builds compare them).
TEST(GeneratedFile, IsTheSameOnEveryTarget) {
  const File file = GeneratedFile(Generator{3, 2, 1}, 0);
  // Literal values are needed here: comparing two calls would also pass on a target that is
  // consistently different. A deliberate change to the generator's output means updating both
  // strings.
  EXPECT_EQ(file.name, "GAME0787.ARJ");
  EXPECT_EQ(file.description, "Shareware arcade game, multi-node aware; multi-node aware");
}

TEST(ConfigLines, TwentyTwoLinesWithTheSettingsInTheirPlaces) {
  Bbs bbs;
  bbs.config.fillChar = "*";
  bbs.config.selection = "EXCLUDE 3";
  bbs.config.allowFlagged = true;
  bbs.config.replaceDescriptions = true;
  bbs.config.replacementText = "  See the list";
  bbs.config.replacementList = "1-3";
  std::vector<std::string> lines = ConfigLines(bbs);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "C:\\BBS\\");
  EXPECT_EQ(lines[5], "*");
  EXPECT_EQ(lines[6], "EXCLUDE 3");
  // The two switches on neighbouring lines are given opposite values, so exchanging them would
  // fail.
  EXPECT_EQ(lines[15], "N");
  EXPECT_EQ(lines[16], "Y");
  EXPECT_EQ(lines[19], "Y");
  EXPECT_EQ(lines[20], "  See the list");
  EXPECT_EQ(lines[21], "1-3");
  bbs.config.bbsDirectory = "D:\\ELSEWHERE";
  EXPECT_EQ(ConfigLines(bbs)[0], "D:\\ELSEWHERE");
  // An empty line still gets its CR LF, and so does the last one, which keeps the line positions
  // intact.
  EXPECT_EQ(EncodeConfig({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(ParseDescription, ReadsEveryDirective) {
  // In the raw string backslashes reach the parser as written. Area 2 is named before area 1, and
  // one file line is indented, to show that neither matters.
  const char* text = R"(# A small BBS
bbs-directory  BOARD
filedb-directory board/files/
node 7
date-format "DD.MM.YYYY "
area 2 " Games  & more"
area 1 General Utilities
area-count 40
records 0x10
config fill =
config selection EXCLUDE 3
config allow-marked yes
config allow-flagged N
config replace-descriptions on
config replacement-text "  quoted \"text\" \\ here"
config replacement-list 1-3,5
config directory C:\BOARD
file area=2 name=PKZ204G.EXE size=202574 date=1993-02-01 access=1994-03-05 downloads=154 tie=3 desc="Archive tools, the best"
   file area=-1 size=0xFFFFFFFF date=65535 downloads=0x8000 marked flagged deleted name-length=200
file mark=3 flags=0x41 record-mark=5 desc-length=0
generate files=10 areas=3 seed=4
)";
  Bbs bbs;
  std::string error;
  ASSERT_TRUE(ParseDescription(text, &bbs, &error)) << error;
  EXPECT_EQ(bbs.bbsDirectory, "C:\\BOARD\\");
  // Slashes become backslashes when no drive letter is given, and the one already at the end is
  // not doubled.
  EXPECT_EQ(bbs.fileDbDirectory, "C:\\board\\files\\");
  EXPECT_EQ(bbs.nodeNumber, 7);
  EXPECT_EQ(bbs.dateFormat, "DD.MM.YYYY ");
  EXPECT_EQ(bbs.areaNames, (std::vector<std::string>{"General Utilities", " Games  & more"}));
  EXPECT_EQ(bbs.areaCount, 40);
  EXPECT_EQ(bbs.recordCount, 16);
  EXPECT_EQ(bbs.config.fillChar, "=");
  EXPECT_EQ(bbs.config.selection, "EXCLUDE 3");
  EXPECT_TRUE(bbs.config.allowMarked);
  EXPECT_FALSE(bbs.config.allowFlagged);
  EXPECT_TRUE(bbs.config.replaceDescriptions);
  EXPECT_EQ(bbs.config.replacementText, "  quoted \"text\" \\ here");
  EXPECT_EQ(bbs.config.replacementList, "1-3,5");
  // Unlike the two directory directives, this setting is kept as written, with no separator added.
  EXPECT_EQ(bbs.config.bbsDirectory, "C:\\BOARD");
  ASSERT_EQ(bbs.files.size(), 3u);
  const File& f = bbs.files[0];
  EXPECT_EQ(f.area, 2);
  EXPECT_EQ(f.name, "PKZ204G.EXE");
  EXPECT_EQ(f.size, 202574);
  EXPECT_EQ(f.date, DayNumber(1993, 2, 1));
  EXPECT_EQ(f.lastAccess, DayNumber(1994, 3, 5));
  EXPECT_EQ(f.downloads, 154);
  EXPECT_EQ(f.tieBreak, 3);
  EXPECT_EQ(f.description, "Archive tools, the best");
  EXPECT_EQ(f.mark, 0);
  EXPECT_EQ(f.recordMark, 0u);
  const File& g = bbs.files[1];
  EXPECT_EQ(g.area, -1);
  // 0xFFFFFFFF is taken as a 32-bit pattern and becomes -1; in the same way downloads=0x8000
  // becomes INT16_MIN.
  EXPECT_EQ(g.size, -1);
  EXPECT_EQ(g.date, 65535);
  EXPECT_EQ(g.downloads, INT16_MIN);
  EXPECT_EQ(g.mark, 1);
  EXPECT_EQ(g.flags, 0x40);
  EXPECT_NE(g.recordMark, 0u);
  EXPECT_EQ(g.nameLength, 200);
  const File& h = bbs.files[2];
  EXPECT_EQ(h.mark, 3);
  EXPECT_EQ(h.flags, 0x41);
  EXPECT_EQ(h.recordMark, 5u);
  EXPECT_EQ(h.descriptionLength, 0);
  ASSERT_TRUE(bbs.generate.has_value());
  EXPECT_EQ(bbs.generate->files, 10);
  EXPECT_EQ(bbs.generate->areas, 3);
  EXPECT_EQ(bbs.generate->seed, 4u);
  // 3 listed + 10 generated; the records directive (16) does not enter this count.
  EXPECT_EQ(FileCount(bbs), 13);
}

TEST(ParseDescription, Defaults) {
  Bbs bbs;
  std::string error;
  // The CR before each LF must not become part of a value, or "2" would fail as a number; a line
  // holding only CR counts as blank.
  ASSERT_TRUE(ParseDescription("node 2\r\n\r\n   # note\r\n", &bbs, &error)) << error;
  EXPECT_EQ(bbs.bbsDirectory, "C:\\BBS\\");
  EXPECT_EQ(bbs.fileDbDirectory, "C:\\BBS\\FILEDB\\");
  EXPECT_TRUE(bbs.files.empty());
  EXPECT_FALSE(bbs.generate.has_value());
}

// The program puts the file names straight after the stored directory, so
// every directory ends in a separator, with a drive letter or without.
TEST(ParseDescription, DirectoriesEndInASeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"BBS", "C:\\BBS\\"},
      {"BBS\\", "C:\\BBS\\"},
      {"\\BBS/FILES", "C:\\BBS\\FILES\\"},
      {"C:\\WC4", "C:\\WC4\\"},
      {"C:\\WC4\\", "C:\\WC4\\"},
      {"d:/db", "d:/db\\"},
      {"D:/DB/", "D:/DB/"},
      {"D:", "D:\\"},
  };
  for (const auto& [written, stored] : cases) {
    for (const char* directive : {"bbs-directory ", "filedb-directory "}) {
      Bbs bbs;
      std::string error;
      ASSERT_TRUE(ParseDescription(directive + std::string(written), &bbs, &error)) << error;
      // The first letter of the directive tells which of the two fields it should have filled.
      EXPECT_EQ(*directive == 'b' ? bbs.bbsDirectory : bbs.fileDbDirectory, stored)
          << directive << written;
    }
  }
}

TEST(ParseDescription, RefusesMalformedLinesNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"frobnicate 3", "line 1: unknown directive 'frobnicate'"},
      {"# c\nnode 256", "line 2: node needs a number from 0 to 255"},
      {"node -1", "line 1: node needs a number from 0 to 255"},
      {"area 0 Zero", "line 1: area needs a number from 1 to 32767"},
      {"area x Name", "line 1: area needs a number from 1 to 32767"},
      {"area-count 70000", "line 1: area-count needs a 16-bit number"},
      {"records 12x", "line 1: records needs a 32-bit number"},
      {"file size=12k", "line 1: bad value for size: '12k'"},
      {"file date=1993-02-30", "line 1: bad value for date: '1993-02-30'"},
      {"file date=1993-2-3", "line 1: bad value for date: '1993-2-3'"},
      {"file date=2079-06-06", "line 1: bad value for date: '2079-06-06'"},
      {"file access=65536", "line 1: bad value for access: '65536'"},
      {"file downloads=70000", "line 1: bad value for downloads: '70000'"},
      {"file colour=red", "line 1: unknown file field 'colour'"},
      {"file hidden", "line 1: unknown file word 'hidden'"},
      {"file desc=\"open", "line 1: a quote is not closed"},
      {"area 1 \"Name\" extra", "line 1: text after the quoted value"},
      {"config allow-marked maybe", "line 1: config allow-marked takes yes or no, not 'maybe'"},
      {"config colour red", "line 1: unknown config setting 'colour'"},
      {"generate files=10 areas=0", "line 1: bad value for areas: '0'"},
      {"generate files=1\ngenerate files=2", "line 2: generate is given twice"},
  };
  for (const Case& c : cases) {
    // All cases share the same checks, so the trace is what tells which text failed.
    SCOPED_TRACE(c.text);
    // A new Bbs for each case keeps what one text has set, such as generate, from affecting the
    // next.
    Bbs bbs;
    std::string error;
    EXPECT_FALSE(ParseDescription(c.text, &bbs, &error));
    // The whole message is compared, so rewording an error in the parser means changing it here
    // too.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace sample_bbs
