// Writes the seed corpus of the fuzz targets into <directory>/<target>/:
// a few small inputs per target that reach the main paths, the host files
// made by the sample-BBS builder so that they carry the real layouts.
// Usage: fuzz_make_seeds <directory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "sample_bbs/bbs_builder.h"

namespace {

namespace fs = std::filesystem;
using sample_bbs::Bbs;
using sample_bbs::DayNumber;
using sample_bbs::File;

// Opening with trunc lets a rerun replace the seed left by an earlier one. A file that cannot be
// opened leaves the stream failed, so the write does nothing and the result is false; a directory
// that cannot be made throws from create_directories instead.
bool Write(const fs::path& directory, const std::string& target, const std::string& name,
           std::string_view bytes) {
  fs::create_directories(directory / target);
  // Binary mode keeps the bytes as given: the seeds hold bare LFs, NULs and 0x1A, which a text
  // stream may translate on some platforms.
  std::ofstream out(directory / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes sizeof(T) bytes, lowest first, the order ByteReader::Take puts them back together in. The
// argument's type alone sets the width, hence the casts and typed zeros at the calls. Negative
// values come out in two's complement: int16_t -2 becomes FE FF.
template <typename T>
void Put(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
  }
}

// The form ByteReader::TakeText reads. The length is a single byte, so a text must not exceed 255
// bytes.
void PutText(std::string& out, std::string_view text) {
  out += static_cast<char>(text.size());
  out += text;
}

// A double as the fuzz inputs take it: the kind byte 1 (a whole 64-bit number).
void PutWhole(std::string& out, int64_t value) {
  // TakeDouble reads an int64_t after kind 1, so exactly eight bytes must follow.
  out += '\x01';
  Put(out, value);
}

// A base that callers change for their own seeds; each call builds a fresh one.
Bbs SmallBbs() {
  Bbs bbs;
  bbs.areaNames = {"Games & more", "Utilities", "An area name of thirty chars.."};
  bbs.dateFormat = "MM/DD/YY";
  File a{.name = "DOOM.ZIP",
         .size = 2345678,
         .area = 1,
         .date = DayNumber(1994, 3, 5),
         .description = "The game everybody plays, shareware episode one with all levels",
         .downloads = 120};
  // Shares area, date and download count with the first file, and carries a tieBreak of its own.
  File b{.name = "TETRIS.ZIP",
         .size = 34567,
         .area = 1,
         .date = DayNumber(1994, 3, 5),
         .tieBreak = 7,
         .description = "Falling blocks",
         .downloads = 120};
  File c{.name = "PKZ204G.EXE",
         .size = 202574,
         .area = 2,
         .date = DayNumber(1993, 2, 1),
         .description = "Archiver",
         .downloads = 3000};
  File marked{.name = "OLD.ZIP",
              .size = 100,
              .area = 2,
              .date = DayNumber(1999, 12, 31),
              .description = "marked",
              .mark = 1};
  File flagged{.name = "FLAG.ZIP",
               .size = 200,
               .area = 3,
               .date = DayNumber(2000, 2, 29),
               .description = "flagged",
               .flags = 0x40};
  File passed{.name = "GONE.ZIP", .size = 300, .area = 1, .recordMark = 1};
  // Area 9 has no entry among the three area names.
  File stray{.name = "STRAY.ZIP", .size = 400, .area = 9};
  bbs.files = {a, b, c, marked, flagged, passed, stray};
  return bbs;
}

// The head of a fuzz_host_files input, then the three files.
std::string HostInput(uint8_t flags, int16_t n, const std::string& makeWild,
                      const std::string& fileArea, const std::string& allFiles, uint16_t probe = 2,
                      uint32_t failOffset = 0) {
  // The head takes 13 bytes: 1 + 2 + 2 + 2 + 2 + 4. Only the first two files have their sizes
  // stored, each in 16 bits, so neither may pass 65535 bytes; allFiles is simply what remains, and
  // so has to come last.
  std::string out;
  Put(out, flags);
  Put(out, n);
  Put(out, static_cast<uint16_t>(makeWild.size()));
  Put(out, static_cast<uint16_t>(fileArea.size()));
  Put(out, probe);
  Put(out, failOffset);
  return out + makeWild + fileArea + allFiles;
}

// A record has a fixed length of 101 bytes: 4 + 12 + 2 + 4 + 2 + 75 + 2.
void PutSummary(std::string& out, int32_t size, std::string_view name, uint16_t date,
                uint16_t lastAccess, std::string_view description, int16_t downloads) {
  Put(out, size);
  std::string field(name);
  // resize cuts as well as pads, so a name or description of any length keeps the fields after it
  // in place.
  field.resize(12, ' ');
  out += field;
  Put(out, date);
  Put(out, int32_t{0});
  Put(out, lastAccess);
  field = description;
  field.resize(75, ' ');
  out += field;
  Put(out, downloads);
}

// The front of a fuzz_header_writer input up to the date format.
std::string HeaderFront(int16_t area, std::string_view name, int32_t totalFiles, int64_t totalBytes,
                        int64_t fileCount, int64_t byteTotal, uint8_t formatSelector) {
  // With a selector of 200 or more no byte follows it here, and the caller must append the format
  // text itself, as "replaced_both" does with 205.
  std::string out;
  Put(out, area);
  PutText(out, name);
  Put(out, totalFiles);
  PutWhole(out, totalBytes);
  PutWhole(out, fileCount);
  PutWhole(out, byteTotal);
  out += static_cast<char>(formatSelector);
  if (formatSelector < 200) out += '\0';  // one of the eight names, in capitals
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <directory>\n");
    return 2;
  }
  const fs::path root = argv[1];
  // The &= below evaluates Write every time, so one failed seed does not keep the others from
  // being written.
  bool ok = true;

  // --- fuzz_command_line ---
  const char* commandLines[] = {
      "MYLIST -q", "",        "  /?",          "mylist\t-QUIET\rjunk",  "MY-LIST.CFG /Q",
      "W/X/Y/Z",   "X -Q -Q", "+Q cfg\0after", "C:\\PELLMORE\\LIST.CFG"};
  for (size_t i = 0; i < std::size(commandLines); ++i) {
    // Entry 7 has a NUL inside, where a view made from the pointer alone would stop. Its 13 bytes
    // are the 12 characters and the literal's own terminator. The index is fixed, so moving the
    // entry means changing it here too.
    const std::string_view text =
        i == 7 ? std::string_view(commandLines[i], 13) : std::string_view(commandLines[i]);
    ok &= Write(root, "fuzz_command_line", "tail" + std::to_string(i), text);
  }

  // --- fuzz_configuration ---
  Bbs bbs = SmallBbs();
  ok &= Write(root, "fuzz_configuration", "plain.cfg",
              sample_bbs::EncodeConfig(sample_bbs::ConfigLines(bbs)));
  bbs.config.bbsDirectory = "  C:\\BBS  ";
  bbs.config.fillChar = "";
  bbs.config.selection = "INCLUDE 1-5,7;9 12A -3 5- 1-2-3";
  bbs.config.allowMarked = true;
  bbs.config.replaceDescriptions = true;
  bbs.config.replacementText = "   Ask the sysop for this file";
  bbs.config.replacementList = "   2,4;6 10-20";
  // The lines are edited in place from here on, so each later seed keeps the earlier changes:
  // long_lists.cfg still has " yes" at index 16, and short.cfg is the same lines less the last.
  std::vector<std::string> lines = sample_bbs::ConfigLines(bbs);
  ok &= Write(root, "fuzz_configuration", "include.cfg", sample_bbs::EncodeConfig(lines));
  lines[6] = "  exclude 3 1.5 +4 .5e3 0x10";
  lines[16] = " yes";
  // Joined by hand instead of by EncodeConfig, to end each line with a bare LF.
  std::string unixEnds;
  for (const std::string& line : lines) unixEnds += line + "\n";
  ok &= Write(root, "fuzz_configuration", "exclude_lf.cfg", unixEnds);
  std::string many;
  // Gives "1,2 3,4 5,", mixing both separators, up to "105,".
  for (int i = 1; i <= 105; ++i) many += std::to_string(i) + (i % 2 ? "," : " ");
  lines[6] = "IN     " + many;
  lines[21] = many;
  // The end mark is a literal of its own because a hex escape takes every hex digit after it:
  // "\x1aafter" would read as \x1aaf.
  ok &= Write(root, "fuzz_configuration", "long_lists.cfg",
              sample_bbs::EncodeConfig(lines) + "\x1a" + "after the end mark\r\n");
  lines.pop_back();
  ok &= Write(root, "fuzz_configuration", "short.cfg", sample_bbs::EncodeConfig(lines));

  // --- fuzz_host_files ---
  bbs = SmallBbs();
  // Encoded from a fresh BBS, without the configuration edits above. These strings stay as they
  // are while bbs changes below, so "short_makewild" cuts the original layout.
  const std::string makeWild = sample_bbs::EncodeMakeWild(bbs);
  const std::string fileArea = sample_bbs::EncodeFileArea(bbs);
  const std::string allFiles = sample_bbs::EncodeAllFiles(bbs);
  ok &= Write(root, "fuzz_host_files", "small_bbs", HostInput(0, 0, makeWild, fileArea, allFiles));
  ok &= Write(root, "fuzz_host_files", "allow_all",
              HostInput(1 | 2 | 4, 9, makeWild, fileArea, allFiles, 3));
  // Claims 40 records where SmallBbs has seven files, and the two cuts below shorten the data
  // further.
  bbs.recordCount = 40;
  bbs.fileDbDirectory = std::string(80, 'D');
  bbs.dateFormat = "yyyy/mm/dd and more text past the forty-character field";
  ok &= Write(root, "fuzz_host_files", "count_past_end",
              HostInput(0, 0, sample_bbs::EncodeMakeWild(bbs), fileArea.substr(0, 150),
                        sample_bbs::EncodeAllFiles(bbs).substr(0, 316 * 4 + 100), 40));
  ok &= Write(root, "fuzz_host_files", "short_makewild",
              HostInput(16, 3, makeWild.substr(0, 1155), fileArea, allFiles, 1, 700));

  // --- fuzz_header_writer ---
  const std::string description =
      "A description whose word runs across the boundary of column 38 into the next";
  // Nothing marks where a field begins, so the appends must keep this order and these widths; one
  // missing byte shifts everything after it.
  std::string header = HeaderFront(1, "Games & more", 1234567890, 99999999999, 1234567, 1234567,
                                   6);  // MM/DD/YY
  header += "=";
  header += '\x02';        // popular filled, newest not
  PutText(header, "");     // replacement text
  PutText(header, "1-3");  // replacement list
  PutSummary(header, 123456789, "DOOM.ZIP", DayNumber(1994, 3, 5), 0, description, -2);
  Put(header, uint16_t{0});
  ok &= Write(root, "fuzz_header_writer", "popular_only", header);

  header = HeaderFront(12, "", -1, 0, 0, 0, 205);
  PutText(header, "yyyy/dd/mm");
  header += '-';
  header += static_cast<char>(1 | 2 | 4 | 8);  // replace, both filled, fail writes
  PutText(header, "  Replaced text that is longer than the seventy-five columns of the field!!");
  PutText(header, "12 3-1");
  PutSummary(header, 5, "A", DayNumber(2079, 6, 5), DayNumber(2000, 2, 29), "short", 12345);
  // 37 + 1 + 37 characters fill the 75 exactly, with the space in column 38. In "popular_only" the
  // word "the" covers columns 38 to 40 instead.
  PutSummary(header, -5, "NEW.TXT", DayNumber(1980, 1, 1), 0,
             std::string(37, 'x') + " " + std::string(37, 'y'), 32767);
  Put(header, uint16_t{500});
  PutWhole(header, 1000);
  header += '\x04';
  Put(header, uint16_t{36524});
  ok &= Write(root, "fuzz_header_writer", "replaced_both", header);

  header = HeaderFront(3, "An area name of thirty chars..", 0, 0, 1, 0, 3);
  header += '\0';
  header += '\0';  // no eligible file: the six-line header
  ok &= Write(root, "fuzz_header_writer", "six_lines", header);

  // --- fuzz_key_decoder ---
  // Operations: 0 delay length bytes (arrival), 1 delay index (a whole key
  // of the target's table), 2 delay index cut pause (a key in two pieces),
  // 3 delay (Take), 4 delay (take as the terminal), 5 delay (take all), 6 (Clear).
  auto arrive = [](std::string_view bytes, uint8_t delay) {
    // The target takes the length modulo 48, so an arrival may hold at most 47 bytes; the longest
    // here has 42.
    return std::string{'\0', static_cast<char>(delay), static_cast<char>(bytes.size())} +
           std::string(bytes);
  };
  // Callers append what further arguments the operation takes, such as index, cut and pause.
  auto op = [](uint8_t operation, uint8_t delay) {
    return std::string{static_cast<char>(operation), static_cast<char>(delay)};
  };
  // Clear has no delay byte; one added here would be read as the next operation.
  const std::string clear(1, '\6');
  std::string keys;
  // The target takes each key before the next arrives, so every one meets an empty decoder and is
  // checked against the table.
  for (uint8_t index = 0; index < 41; ++index) keys += op(1, 30) + static_cast<char>(index);
  ok &= Write(root, "fuzz_key_decoder", "whole_keys", keys);
  keys.clear();
  const uint8_t pauses[] = {0, 10, 24, 25, 26, 100};
  for (size_t i = 0; i < std::size(pauses); ++i) {
    keys += op(2, 40) + static_cast<char>(i * 5) + static_cast<char>(1 + i % 3) +
            static_cast<char>(pauses[i]);
    // Empties the decoder, so that the next cut key starts alone.
    keys += op(5, 0);
  }
  ok &= Write(root, "fuzz_key_decoder", "cut_keys", keys);
  // Delays add up over operations: "4~" comes 20 + 4 = 24 ms after "\x1b[2". By the target's
  // model, ESC ESC [A ESC x fed to an empty decoder gives three keys, a plain ESC, Up and Alt-X,
  // and the fourth take finds nothing.
  keys = arrive("\x1b", 0) + op(3, 24) + op(3, 1) + arrive("\x1b", 5) + arrive("[A", 10) +
         op(4, 0) + arrive("\x1b\x1b[A\x1bx", 50) + op(3, 0) + op(3, 0) + op(3, 0) + op(4, 0) +
         op(5, 0) + arrive("\x1b[2", 100) + op(3, 20) + arrive("4~", 4) + op(3, 0) +
         arrive("\x1b[", 100) + arrive("1", 24) + arrive("5~", 25) + op(5, 0);
  ok &= Write(root, "fuzz_key_decoder", "esc_timeouts", keys);
  // The literal is split after \x1b because the "b" would otherwise join the escape. The single
  // take removes only the "a", so the first Clear drops a long mixed queue. The second drops a
  // bare "\x1b[", after which "x" must come out as a plain key.
  keys = arrive(
             "a\x1b"
             "b\r\x7f\xc3\xa9\x1b[1\x03\x1b[?99x\x1bO",
             0) +
         arrive("\x1b[" + std::string(40, '1'), 30) + op(4, 0) +
         arrive("\x1b[[B\x1b[[\x1b[1;5", 30) + clear + arrive("\x1b[", 0) + clear + arrive("x", 3) +
         op(5, 0);
  ok &= Write(root, "fuzz_key_decoder", "garbage", keys);

  if (!ok) std::fprintf(stderr, "fuzz_make_seeds: could not write every seed\n");
  return ok ? 0 : 1;
}
