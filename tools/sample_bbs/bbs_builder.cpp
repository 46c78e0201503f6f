// Encoders of the host BBS's files and the configuration file, and the
// reader of the sample-BBS description. The byte layouts are written field
// by field at named offsets, little-endian, every other byte zero.
#include "sample_bbs/bbs_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sample_bbs {

namespace {

// MAKEWILD.DAT.
constexpr size_t kMakeWildSize = 1156;
// A text field takes one byte more than its width: this one covers offsets 130 to 197.
constexpr size_t kFileDbDirectoryOffset = 130;  // length byte, then 67 characters
constexpr size_t kFileDbDirectoryWidth = 67;
constexpr size_t kNodeNumberOffset = 1103;
constexpr size_t kAreaCountOffset = 1105;
constexpr size_t kDateFormatOffset = 1115;  // length byte, then 40 characters
constexpr size_t kDateFormatWidth = 40;

// FILEAREA.DAT.
constexpr size_t kAreaRecordSize = 119;
constexpr size_t kAreaNameOffset = 0;  // length byte, then 30 characters
constexpr size_t kAreaNameWidth = 30;

// ALLFILES.DAT: a header record, then one record per file.
constexpr size_t kFileRecordSize = 316;
// Used in the header record only, which is why it may share offset 8 with the file name of the
// records after it.
constexpr size_t kRecordCountOffset = 8;
constexpr size_t kRecordMarkOffset = 0;
constexpr size_t kFileSizeOffset = 4;
// The length byte and 12 characters fill offsets 8 to 20, so the mark byte at 21 follows directly.
// A wider name would run into it.
constexpr size_t kFileNameOffset = 8;  // length byte, then 12 characters
constexpr size_t kFileNameWidth = 12;
constexpr size_t kMarkByteOffset = 21;
constexpr size_t kFileDateOffset = 36;
constexpr size_t kTieBreakOffset = 38;
constexpr size_t kLastAccessOffset = 42;
constexpr size_t kDescriptionOffset = 78;  // length byte, then 75 characters
constexpr size_t kDescriptionWidth = 75;
constexpr size_t kFlagWordOffset = 156;
constexpr size_t kDownloadCountOffset = 158;
constexpr size_t kAreaNumberOffset = 162;

// The largest piece WriteAllFiles passes on. It need not be a multiple of the record size: 207
// records of 316 bytes make 65412, and a 208th would not fit.
constexpr size_t kWriteChunk = 64 * 1024;

// Low byte first, whatever the host's own byte order: 0x1234 is stored as 34 12. The string must
// already reach past offset + 1, since nothing here makes it longer.
void Put16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

/// A length byte and at most `width` characters after it. The length byte
/// holds the whole length (up to 255) unless `length` overrides it, so a
/// text longer than its field shows what a reader does with such a byte.
void PutText(std::string& bytes, size_t offset, size_t width, std::string_view text,
             std::optional<uint8_t> length = std::nullopt) {
  // Taken before the text is cut: a 35-character area name gets length byte 35 although only 30
  // characters are stored. A text of 300 characters gets 255.
  bytes[offset] = static_cast<char>(length.value_or(std::min<size_t>(text.size(), 255)));
  text = text.substr(0, width);
  std::memcpy(bytes.data() + offset + 1, text.data(), text.size());
}

// splitmix64: a small, well-mixed generator whose n-th value needs no state.
uint64_t Mix(uint64_t x) {
  // The arithmetic is unsigned on purpose: it wraps modulo 2^64, and the mixing depends on that.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Pick chooses by remainder, so adding, removing or moving an entry in any of these tables changes
// the files made from a given seed. A stem must also leave room within the eight characters of a
// DOS name.
constexpr const char* kNameStems[] = {"QWK",  "TERM", "DOOR", "UTIL", "GAME", "FONT",
                                      "EDIT", "PACK", "MAIL", "SCAN", "DISK", "MODM"};
constexpr const char* kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF"};
constexpr const char* kSubjects[] = {
    "Offline mail reader", "Terminal program",    "Door game",     "Disk utility",
    "Font collection",     "Text editor",         "Archive shell", "Mail tosser",
    "Virus scanner",       "Modem setup strings", "Screen saver",  "Shareware arcade game"};
constexpr const char* kDetails[] = {"with full source code", "for DOS 3.3 and later",
                                    "registered version",    "new release, many fixes",
                                    "needs EGA or VGA",      "works under DESQview",
                                    "supports 16550 UARTs",  "multi-node aware"};
constexpr const char* kTopics[] = {"Utilities",   "Communications", "Games",     "Graphics",
                                   "Programming", "Text files",     "BBS doors", "Windows",
                                   "Music",       "Business",       "Education", "Amateur radio"};

// The table's size comes from its type, so the index stays in range when a table grows: with 12
// entries, 25 picks index 1.
template <typename T, size_t N>
const T& Pick(const T (&table)[N], uint64_t random) {
  return table[random % N];
}

}  // namespace

namespace {

// The Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

/// Days from 31 December 1899 to a date, however many.
int64_t DaysSince1899(int year, int month, int day) {
  // Days before each month in a common year; the leap day is added below, from March on. 1 January
  // 1900 gives 1, and 1 March 1900 gives 59 + 1 = 60.
  static constexpr int kMonthStart[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t days = 0;
  // Years before 1900 add nothing here, so the result is right only from 1900 on.
  for (int y = 1900; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  days += kMonthStart[month - 1] + day;
  if (month > 2 && IsLeapYear(year)) ++days;
  return days;
}

}  // namespace

// Keeps the low 16 bits. The last date that fits is 5 June 2079, which is day 65535; the day after
// would come out as 0. ParseDate therefore checks the wide number itself instead of calling this.
uint16_t DayNumber(int year, int month, int day) {
  return static_cast<uint16_t>(DaysSince1899(year, month, day));
}

// Makes file `index` from the seed and the index alone, so any file can be made without those
// before it. The draws form one chain in which each result is the next state: a draw added or
// moved changes every value drawn after it.
File GeneratedFile(const Generator& generator, int32_t index) {
  // The seed fills the upper 32 bits and the index the lower, so no two pairs of seed and index
  // start from the same state.
  uint64_t state = (static_cast<uint64_t>(generator.seed) << 32) ^ static_cast<uint32_t>(index);
  auto next = [&state] { return state = Mix(state); };
  File file;
  // An 8.3 name: a stem, digits up to eight characters, an extension.
  std::string name = Pick(kNameStems, next());
  // Digits are taken from the low end and appended: TERM with a draw ending in 9876 becomes
  // TERM6789. Once the number is used up, zeros follow, so the name reaches eight characters
  // whatever was drawn.
  for (uint64_t digits = next(); name.size() < 8; digits /= 10) {
    name += static_cast<char>('0' + digits % 10);
  }
  file.name = name + "." + Pick(kExtensions, next());
  // From 1024 to 4001023 bytes.
  file.size = static_cast<int32_t>(1024 + next() % 4'000'000);
  // Areas count from 1. The lower bound of 1 keeps a generator with zero or negative areas from
  // dividing by zero.
  file.area = static_cast<int16_t>(1 + next() % std::max<int16_t>(generator.areas, 1));
  // Day 32873 is 1 January 1990, and up to 2554 days are added, so the dates end in December 1996.
  file.date = static_cast<uint16_t>(DayNumber(1990, 1, 1) + next() % (7 * 365));
  // At most 399 days after the file's date and never before it; the highest possible sum, 35826,
  // still fits 16 bits.
  file.lastAccess = static_cast<uint16_t>(file.date + next() % 400);
  file.tieBreak = static_cast<int32_t>(next() % 86400);
  file.downloads = static_cast<int16_t>(next() % 500);
  // The three picks are drawn in a fixed order (the last part's first), so
  // that every compiler and target makes the same files: the operands of a
  // chain of + have no order of evaluation.
  const uint64_t lastDetail = next();
  const uint64_t firstDetail = next();
  const uint64_t subject = next();
  file.description = std::string(Pick(kSubjects, subject)) + ", " + Pick(kDetails, firstDetail) +
                     "; " + Pick(kDetails, lastDetail);
  // One draw decides all three cases, so a file gets at most one of them: on average 1 in 128 is
  // deleted, 2 are marked and 2 are flagged. The values are those ParseFileWord sets for the same
  // words.
  const uint64_t fate = next() % 128;
  if (fate == 0) file.recordMark = 1;  // deleted
  if (fate == 1 || fate == 2) file.mark = 1;
  if (fate == 3 || fate == 4) file.flags = 0x40;
  return file;
}

// Counted in 64 bits, because listed and generated files together can exceed 32 bits.
// ParseDescription refuses such a sum.
int64_t FileCount(const Bbs& bbs) {
  return static_cast<int64_t>(bbs.files.size()) + (bbs.generate ? bbs.generate->files : 0);
}

// The number of records FILEAREA.DAT really holds, whatever `areaCount` says. With 3 named areas
// and a generator of 10 it is 10, and AreaName makes up names for 4 to 10.
int32_t AreaRecordCount(const Bbs& bbs) {
  const int32_t named = static_cast<int32_t>(bbs.areaNames.size());
  return bbs.generate ? std::max<int32_t>(named, bbs.generate->areas) : named;
}

// The number MAKEWILD.DAT states. An explicit `areaCount` wins even when it disagrees with the
// area records, so a test can give a wrong or negative count; otherwise the count is capped at
// what 16 signed bits hold.
int16_t AreaCount(const Bbs& bbs) {
  return bbs.areaCount.value_or(static_cast<int16_t>(std::min(AreaRecordCount(bbs), 32767)));
}

// `n` counts from 1. An area inside the list keeps its name even if that is empty; beyond the list
// the name is a topic and the number, so area 13 is "Communications 13" (13 % 12 = 1).
std::string AreaName(const Bbs& bbs, int32_t n) {
  if (n >= 1 && static_cast<size_t>(n) <= bbs.areaNames.size()) return bbs.areaNames[n - 1];
  return std::string(Pick(kTopics, static_cast<uint64_t>(n))) + " " + std::to_string(n);
}

// Starts from a record of zeros, so the fields not set here read as zero or as empty text.
std::string EncodeMakeWild(const Bbs& bbs) {
  std::string bytes(kMakeWildSize, '\0');
  PutText(bytes, kFileDbDirectoryOffset, kFileDbDirectoryWidth, bbs.fileDbDirectory);
  bytes[kNodeNumberOffset] = static_cast<char>(bbs.nodeNumber);
  Put16(bytes, kAreaCountOffset, static_cast<uint16_t>(AreaCount(bbs)));
  PutText(bytes, kDateFormatOffset, kDateFormatWidth, bbs.dateFormat);
  return bytes;
}

std::string EncodeFileArea(const Bbs& bbs) {
  const int32_t areas = AreaRecordCount(bbs);
  std::string bytes(static_cast<size_t>(areas) * kAreaRecordSize, '\0');
  for (int32_t n = 1; n <= areas; ++n) {
    // Area n is found by position alone, its number not being stored: area 3 starts at 2 * 119 =
    // 238.
    PutText(bytes, (n - 1) * kAreaRecordSize + kAreaNameOffset, kAreaNameWidth, AreaName(bbs, n));
  }
  return bytes;
}

// Signed fields go through unsigned casts that keep their bits, so a size of -1 is stored as FF FF
// FF FF. `nameLength` and `descriptionLength`, when set, replace the length bytes without changing
// the characters stored.
std::string EncodeFileRecord(const File& file) {
  std::string bytes(kFileRecordSize, '\0');
  Put32(bytes, kRecordMarkOffset, file.recordMark);
  Put32(bytes, kFileSizeOffset, static_cast<uint32_t>(file.size));
  PutText(bytes, kFileNameOffset, kFileNameWidth, file.name, file.nameLength);
  bytes[kMarkByteOffset] = static_cast<char>(file.mark);
  Put16(bytes, kFileDateOffset, file.date);
  Put32(bytes, kTieBreakOffset, static_cast<uint32_t>(file.tieBreak));
  Put16(bytes, kLastAccessOffset, file.lastAccess);
  PutText(bytes, kDescriptionOffset, kDescriptionWidth, file.description, file.descriptionLength);
  Put16(bytes, kFlagWordOffset, file.flags);
  Put16(bytes, kDownloadCountOffset, static_cast<uint16_t>(file.downloads));
  Put16(bytes, kAreaNumberOffset, static_cast<uint16_t>(file.area));
  return bytes;
}

// Hands ALLFILES.DAT to `write` in order and in pieces of at most kWriteChunk bytes, so a large
// generated file list need not be in memory at once. The view given to `write` is valid only
// during the call, as the buffer behind it is used again.
void WriteAllFiles(const Bbs& bbs, const std::function<void(std::string_view)>& write) {
  // The header is a full record at the front of the first piece, which puts file k, counted from
  // 0, at (k + 1) * 316.
  std::string chunk(kFileRecordSize, '\0');
  const int64_t files = FileCount(bbs);
  // `recordCount` changes only the number in the header, not how many records follow. Without it
  // the cast relies on the limit that ParseDescription sets on the number of files.
  Put32(chunk, kRecordCountOffset,
        static_cast<uint32_t>(bbs.recordCount.value_or(static_cast<int32_t>(files))));
  chunk.reserve(kWriteChunk);
  auto add = [&](const File& file) {
    // Checked before adding, so a record is never split between two pieces.
    if (chunk.size() + kFileRecordSize > kWriteChunk) {
      write(chunk);
      chunk.clear();
    }
    chunk += EncodeFileRecord(file);
  };
  // Listed files come first and in their own order, so adding a generator leaves their record
  // positions unchanged.
  for (const File& file : bbs.files) add(file);
  if (bbs.generate) {
    for (int32_t i = 0; i < bbs.generate->files; ++i) add(GeneratedFile(*bbs.generate, i));
  }
  // The last piece is never empty: it holds at least the header, or the record added after the
  // last flush.
  write(chunk);
}

// Reserves the exact final size, one record for the header included, so appending does not move
// the bytes. The whole file is held in memory; WriteAllFiles itself suits large ones.
std::string EncodeAllFiles(const Bbs& bbs) {
  std::string bytes;
  bytes.reserve((FileCount(bbs) + 1) * kFileRecordSize);
  WriteAllFiles(bbs, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

// A setting is known only by its line's position, so the order and the number of lines must stay
// as they are; an empty value still takes its line.
std::vector<std::string> ConfigLines(const Bbs& bbs) {
  const Config& c = bbs.config;
  auto yes = [](bool on) { return std::string(on ? "Y" : "N"); };
  return {
      c.bbsDirectory.empty() ? bbs.bbsDirectory : c.bbsDirectory,  // 1
      "ALLFILES.LST",                                              // 2: the list to make
      "C:\\PELLMORE\\HEADER.TXT",                                  // 3
      "C:\\PELLMORE\\FOOTER.TXT",                                  // 4
      "60",                                                        // 5: lines per page
      c.fillChar,                                                  // 6
      c.selection,                                                 // 7
      "NEWFILES.LST",                                              // 8
      "14",                                                        // 9: days counted as new
      "Y",                                                         // 10
      "N",                                                         // 11
      "C:\\PELLMORE\\NOLIST.TXT",                                  // 12
      "79",                                                        // 13: line width
      "Y",                                                         // 14
      "N",                                                         // 15
      yes(c.allowMarked),                                          // 16
      yes(c.allowFlagged),                                         // 17
      "N",                                                         // 18
      "*.HDR",                                                     // 19
      yes(c.replaceDescriptions),                                  // 20
      c.replacementText,                                           // 21
      c.replacementList,                                           // 22
  };
}

// Every line ends in CR LF, the last included, and an empty one becomes a bare CR LF, which keeps
// the later settings in their places.
std::string EncodeConfig(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

namespace {

// --- Reading the description -------------------------------------------------

bool IsBlank(char c) {
  // A carriage return is no blank: TrimBlanks drops it only at the end of a text, where a CR LF
  // line leaves it after the split at the line feed.
  return c == ' ' || c == '\t';
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters only, independent of the locale; other bytes pass through.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

/// Splits `text` into words at blanks. Inside double quotes blanks belong to
/// the word, and \" and \\ stand for " and \.
bool SplitWords(std::string_view text, std::vector<std::string>* words, std::string* problem) {
  // On failure the words found before the open quote stay in `words`, so callers must use them
  // only after success.
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return true;
    std::string word;
    bool quoted = false;
    // A quote may open or close inside a word, which is how desc="two words" becomes the single
    // word desc=two words.
    for (; i < text.size() && (quoted || !IsBlank(text[i])); ++i) {
      const char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < text.size() &&
                 (text[i + 1] == '"' || text[i + 1] == '\\')) {
        // Steps over the backslash and keeps the character after it. Any other backslash is kept
        // as it is, but one right before the closing quote must be doubled, or that quote becomes
        // text and the word stays open.
        word += text[++i];
      } else {
        word += c;
      }
    }
    if (quoted) {
      *problem = "a quote is not closed";
      return false;
    }
    // Reached for "" as well, which gives an empty word and not none.
    words->push_back(std::move(word));
  }
}

/// The value that makes up the rest of a line: the text as it stands, or
/// one quoted word when it starts with a quote (to keep blanks at its ends).
bool RestValue(std::string_view rest, std::string* value, std::string* problem) {
  rest = TrimBlanks(rest);
  // Quotes further on in an unquoted value are ordinary characters and stay in it.
  if (rest.empty() || rest.front() != '"') {
    *value = std::string(rest);
    return true;
  }
  std::vector<std::string> words;
  if (!SplitWords(rest, &words, problem)) return false;
  // "Main" files gives two words and is refused; without this check the second would be lost
  // silently.
  if (words.size() != 1) {
    *problem = "text after the quoted value";
    return false;
  }
  *value = words[0];
  return true;
}

/// A whole number in decimal or with 0x in hexadecimal, optionally negative,
/// within [min, max].
bool ParseNumber(std::string_view text, int64_t min, int64_t max, int64_t* value) {
  // `value` is written only on success, so a caller's starting value survives a bad number. The
  // sign comes before the prefix: -0x10 is -16.
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // A lone 0x is not taken as a prefix; it is read as decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Twelve digits, leading zeros included, keep the sum below from overflowing: even 16^12 is only
  // 2^48.
  if (text.empty() || text.size() > 12) return false;
  int64_t number = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    if (digit >= base) return false;
    number = number * base + digit;
  }
  if (negative) number = -number;
  // Both ends are allowed, and the check comes after the sign is applied, so -32768 passes a
  // minimum of -32768.
  if (number < min || number > max) return false;
  *value = number;
  return true;
}

/// A calendar date YYYY-MM-DD, or a bare day number 0 to 65535.
bool ParseDate(std::string_view text, uint16_t* day) {
  int64_t number = 0;
  // The shape decides: ten characters with dashes in the date places are a date, anything else
  // must be a plain number. 1990-01-01 and 32873 give the same day.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    if (!ParseNumber(text, 0, 65535, &number)) return false;
    *day = static_cast<uint16_t>(number);
    return true;
  }
  int64_t year = 0, month = 0, dayOfMonth = 0;
  if (!ParseNumber(text.substr(0, 4), 1900, 2079, &year) ||
      !ParseNumber(text.substr(5, 2), 1, 12, &month) ||
      !ParseNumber(text.substr(8, 2), 1, 31, &dayOfMonth)) {
    return false;
  }
  // February has 29 here so that leap days get through to the next check, which refuses them in
  // other years.
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (dayOfMonth > kMonthDays[month - 1]) return false;
  if (month == 2 && dayOfMonth == 29 && !IsLeapYear(static_cast<int>(year))) return false;
  const int64_t days =
      DaysSince1899(static_cast<int>(year), static_cast<int>(month), static_cast<int>(dayOfMonth));
  // The year limit alone is not enough: 6 June 2079 is day 65536, one too many for the field.
  if (days > 65535) return false;
  *day = static_cast<uint16_t>(days);
  return true;
}

// Upper and lower case are alike. `on` keeps its value when the word is none of these.
bool ParseYesNo(std::string_view text, bool* on) {
  const std::string word = Lower(text);
  if (word == "yes" || word == "y" || word == "on") {
    *on = true;
  } else if (word == "no" || word == "n" || word == "off") {
    *on = false;
  } else {
    return false;
  }
  return true;
}

/// A directory of the description as the BBS stores it, always ending in a
/// separator, since the program glues file names straight onto it: a
/// relative one is put on drive C: with "\" separators; one with a drive
/// letter stays as written, a "\" added when it ends in no separator.
std::string DosDirectory(std::string_view text) {
  std::string directory;
  if (text.size() >= 2 && text[1] == ':') {
    directory = text;
  } else {
    directory = "C:\\";
    for (char c : text) directory += c == '/' ? '\\' : c;
    while (directory.size() > 3 && directory[3] == '\\') directory.erase(3, 1);
  }
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

// Held in 64 bits like the numbers ParseNumber compares them with, so no limit changes its value
// in a comparison.
constexpr int64_t kInt16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

/// Numbers of a 16- or 32-bit field may be given signed or as the unsigned
/// bit pattern (downloads=0x8000 and downloads=-32768 are the same).
bool ParseField16(std::string_view text, int64_t min, uint16_t* bits) {
  // The caller's `min` decides about signs: kInt16Min lets -1 through as 0xFFFF, while 0 refuses
  // negative numbers, as for `flags`.
  int64_t number = 0;
  if (!ParseNumber(text, min, 0xFFFF, &number)) return false;
  *bits = static_cast<uint16_t>(number);
  return true;
}

bool ParseField32(std::string_view text, int64_t min, uint32_t* bits) {
  int64_t number = 0;
  if (!ParseNumber(text, min, kUint32Max, &number)) return false;
  *bits = static_cast<uint32_t>(number);
  return true;
}

// Applies one word of a file line to `file`. A repeated field takes its last value, and a failure
// may leave `file` partly changed, which is harmless because ParseFile then drops it.
bool ParseFileWord(const std::string& word, File& file, std::string* problem) {
  // Splits at the first equals sign only, so desc=a=b gives the description a=b.
  const size_t equals = word.find('=');
  if (equals == std::string::npos) {
    if (word == "marked") {
      file.mark = 1;
    } else if (word == "flagged") {
      // Adds its bit to those already set, so order matters: flags=1 flagged gives 0x41, but
      // flagged flags=1 gives 1.
      file.flags |= 0x40;
    } else if (word == "deleted") {
      file.recordMark = 1;
    } else {
      *problem = "unknown file word '" + word + "'";
      return false;
    }
    return true;
  }
  const std::string key = word.substr(0, equals);
  const std::string value = word.substr(equals + 1);
  uint16_t bits16 = 0;
  uint32_t bits32 = 0;
  int64_t number = 0;
  bool ok = true;
  if (key == "name") {
    file.name = value;
  } else if (key == "desc") {
    file.description = value;
  } else if (key == "area") {
    ok = ParseField16(value, kInt16Min, &bits16);
    file.area = static_cast<int16_t>(bits16);
  } else if (key == "size") {
    ok = ParseField32(value, kInt32Min, &bits32);
    file.size = static_cast<int32_t>(bits32);
  } else if (key == "date") {
    ok = ParseDate(value, &file.date);
  } else if (key == "access") {
    ok = ParseDate(value, &file.lastAccess);
  } else if (key == "downloads") {
    ok = ParseField16(value, kInt16Min, &bits16);
    file.downloads = static_cast<int16_t>(bits16);
  } else if (key == "tie") {
    ok = ParseField32(value, kInt32Min, &bits32);
    file.tieBreak = static_cast<int32_t>(bits32);
  } else if (key == "mark") {
    ok = ParseNumber(value, 0, 255, &number);
    file.mark = static_cast<uint8_t>(number);
  } else if (key == "flags") {
    ok = ParseField16(value, 0, &file.flags);
  } else if (key == "record-mark") {
    ok = ParseField32(value, 0, &file.recordMark);
  } else if (key == "name-length" || key == "desc-length") {
    ok = ParseNumber(value, 0, 255, &number);
    (key == "name-length" ? file.nameLength : file.descriptionLength) =
        static_cast<uint8_t>(number);
  } else {
    *problem = "unknown file field '" + key + "'";
    return false;
  }
  // One message for every field: the branches above only record whether the value could be read.
  if (!ok) *problem = "bad value for " + key + ": '" + value + "'";
  return ok;
}

bool ParseFile(std::string_view rest, Bbs& bbs, std::string* problem) {
  std::vector<std::string> words;
  if (!SplitWords(rest, &words, problem)) return false;
  // Fields the line does not mention keep the defaults of File.
  File file;
  for (const std::string& word : words) {
    if (!ParseFileWord(word, file, problem)) return false;
  }
  // Added only when every word was good. Equal names are not looked for, so two such lines make
  // two records.
  bbs.files.push_back(std::move(file));
  return true;
}

bool ParseGenerate(std::string_view rest, Bbs& bbs, std::string* problem) {
  if (bbs.generate) {
    *problem = "generate is given twice";
    return false;
  }
  std::vector<std::string> words;
  if (!SplitWords(rest, &words, problem)) return false;
  Generator generator;
  for (const std::string& word : words) {
    const size_t equals = word.find('=');
    // Without an equals sign the whole word is the key and the value is empty, so a bare files is
    // reported as a bad value.
    const std::string key = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    int64_t number = 0;
    bool ok = true;
    if (key == "files") {
      ok = ParseNumber(value, 0, kInt32Max, &number);
      generator.files = static_cast<int32_t>(number);
    } else if (key == "areas") {
      ok = ParseNumber(value, 1, 32767, &number);
      generator.areas = static_cast<int16_t>(number);
    } else if (key == "seed") {
      ok = ParseNumber(value, 0, kUint32Max, &number);
      generator.seed = static_cast<uint32_t>(number);
    } else {
      *problem = "unknown generate field '" + key + "'";
      return false;
    }
    if (!ok) {
      *problem = "bad value for " + key + ": '" + value + "'";
      return false;
    }
  }
  // Stored only after the last word was read, so a bad line leaves no half-filled generator
  // behind.
  bbs.generate = generator;
  return true;
}

bool ParseConfig(std::string_view rest, Bbs& bbs, std::string* problem) {
  rest = TrimBlanks(rest);
  // With no blank the key is the whole text and the value is empty. The text settings accept that;
  // the yes-or-no ones refuse it.
  const size_t blank = std::min(rest.find(' '), rest.size());
  const std::string key(rest.substr(0, blank));
  std::string value;
  if (!RestValue(rest.substr(blank), &value, problem)) return false;
  Config& c = bbs.config;
  bool ok = true;
  if (key == "directory") {
    // Kept as written, without DosDirectory, unlike the bbs-directory directive. If it is empty,
    // ConfigLines uses the BBS's own directory.
    c.bbsDirectory = value;
  } else if (key == "fill") {
    c.fillChar = value;
  } else if (key == "selection") {
    c.selection = value;
  } else if (key == "replacement-text") {
    c.replacementText = value;
  } else if (key == "replacement-list") {
    c.replacementList = value;
  } else if (key == "allow-marked") {
    ok = ParseYesNo(value, &c.allowMarked);
  } else if (key == "allow-flagged") {
    ok = ParseYesNo(value, &c.allowFlagged);
  } else if (key == "replace-descriptions") {
    ok = ParseYesNo(value, &c.replaceDescriptions);
  } else {
    *problem = "unknown config setting '" + key + "'";
    return false;
  }
  if (!ok) *problem = "config " + key + " takes yes or no, not '" + value + "'";
  return ok;
}

bool ParseArea(std::string_view rest, Bbs& bbs, std::string* problem) {
  rest = TrimBlanks(rest);
  const size_t blank = std::min(rest.find(' '), rest.size());
  int64_t n = 0;
  if (!ParseNumber(rest.substr(0, blank), 1, 32767, &n)) {
    *problem = "area needs a number from 1 to 32767";
    return false;
  }
  std::string name;
  if (!RestValue(rest.substr(blank), &name, problem)) return false;
  // Numbers skipped over get empty names: area 5 given first makes areas 1 to 4 exist without a
  // name. The list never shrinks, so areas may come in any order.
  if (bbs.areaNames.size() < static_cast<size_t>(n)) bbs.areaNames.resize(n);
  bbs.areaNames[n - 1] = name;
  return true;
}

bool ParseDirective(std::string_view directive, std::string_view rest, Bbs& bbs,
                    std::string* problem) {
  std::string value;
  int64_t number = 0;
  // These four split the rest of the line by rules of their own and so must leave before
  // RestValue, which accepts only a single value.
  if (directive == "file") return ParseFile(rest, bbs, problem);
  if (directive == "area") return ParseArea(rest, bbs, problem);
  if (directive == "config") return ParseConfig(rest, bbs, problem);
  if (directive == "generate") return ParseGenerate(rest, bbs, problem);
  if (!RestValue(rest, &value, problem)) return false;
  if (directive == "bbs-directory") {
    bbs.bbsDirectory = DosDirectory(value);
  } else if (directive == "filedb-directory") {
    bbs.fileDbDirectory = DosDirectory(value);
  } else if (directive == "date-format") {
    bbs.dateFormat = value;
  } else if (directive == "node") {
    if (!ParseNumber(value, 0, 255, &number)) {
      *problem = "node needs a number from 0 to 255";
      return false;
    }
    bbs.nodeNumber = static_cast<uint8_t>(number);
  } else if (directive == "area-count") {
    // -1 and 65535 set the same count. It affects only what AreaCount reports, not the number of
    // area records.
    uint16_t bits = 0;
    if (!ParseField16(value, kInt16Min, &bits)) {
      *problem = "area-count needs a 16-bit number";
      return false;
    }
    bbs.areaCount = static_cast<int16_t>(bits);
  } else if (directive == "records") {
    // Negative counts are allowed; the number goes into the ALLFILES.DAT header in place of the
    // real count.
    uint32_t bits = 0;
    if (!ParseField32(value, kInt32Min, &bits)) {
      *problem = "records needs a 32-bit number";
      return false;
    }
    bbs.recordCount = static_cast<int32_t>(bits);
  } else {
    *problem = "unknown directive '" + std::string(directive) + "'";
    return false;
  }
  return true;
}

}  // namespace

// Starts from a fresh Bbs and stops at the first bad line; `bbs` then holds what the lines before
// it set, and `error` names the line, counting from 1.
bool ParseDescription(std::string_view text, Bbs* bbs, std::string* error) {
  *bbs = Bbs{};
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimBlanks(text.substr(0, end));
    // Steps past the line feed, or just to the end when the last line has none.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    // Skipped lines have been counted already, so reported numbers match the text. A # further on
    // in a line is no comment.
    if (line.empty() || line.front() == '#') continue;
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    std::string problem;
    if (!ParseDirective(line.substr(0, blank), line.substr(blank), *bbs, &problem)) {
      *error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
  }
  // Checked after the last line because file and generate lines may come in either order.
  // WriteAllFiles needs the limit to put the count in 32 bits.
  if (FileCount(*bbs) > kInt32Max) {
    *error = "more than 2147483647 files";
    return false;
  }
  return true;
}

// Maps a DOS name into a directory of the host: C:\PELLMORE\A.DAT under out becomes
// out/PELLMORE/A.DAT. The drive letter is dropped, so equal paths on two drives land in the same
// place; letter case is kept.
std::filesystem::path HostPath(const std::filesystem::path& outDir, std::string_view dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':') dosName.remove_prefix(2);
  std::filesystem::path path = outDir;
  std::string part;
  for (char c : dosName) {
    if (c == '\\' || c == '/') {
      // Empty parts, from a leading or doubled separator, add nothing to the path.
      if (!part.empty()) path /= part;
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it; a name that ends in one has nothing left here.
  if (!part.empty()) path /= part;
  return path;
}

}  // namespace sample_bbs
