/*
 * Checks the text conversion, the dates, the JSON document and the web page that report the file
 * areas. The JSON pieces are joined in order and parsed back, so the tests compare values and not
 * layout; the web page is searched for strings that must or must not occur. Areas are built by
 * hand, and since an AreaReport holds views and pointers, the totals, files and header text behind
 * it have to outlive its use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "header/area_report.h"
#include "header/host_date.h"
#include "header/json_document.h"
#include "header/web_page.h"

namespace korviden {
namespace {

// Fields are padded with blanks and have no closing NUL. `name` and `description` must fit their
// arrays, as their full length is copied.
FileSummary File(std::string_view name, int32_t size, uint16_t day, std::string_view description,
                 int16_t downloads) {
  FileSummary file;
  std::memset(file.fileName, ' ', sizeof file.fileName);
  std::memcpy(file.fileName, name.data(), name.size());
  file.fileSize = size;
  file.fileDate = HostDayNumber{day};
  file.lastAccessDate = HostDayNumber{0};
  std::memset(file.description, ' ', sizeof file.description);
  std::memcpy(file.description, description.data(), description.size());
  file.downloadCount = downloads;
  return file;
}

std::string WholeDocument(const RunFigures& run, const std::vector<AreaReport>& areas) {
  std::string text = JsonOpening(run);
  for (size_t i = 0; i < areas.size(); ++i) text += JsonArea(areas[i], i == 0);
  return text + JsonClosing();
}

TEST(ShownTextTest, ControlCodesAsTheirGlyphsAndLineBreakersAsBlanks) {
  EXPECT_EQ(ShownTextUtf8(std::string("\x01\x02\x7F\x10", 4)), "☺☻⌂►");
  // The length 9 is needed because the text holds a NUL, at which a plain literal would end. The
  // literal is split after \x1A because the e would otherwise be read as another hex digit.
  EXPECT_EQ(ShownTextUtf8(std::string("a\0b\nc\rd\x1A"
                                      "e",
                                      9)),
            "a b c d e");
  EXPECT_EQ(ShownTextUtf8("\x81\xC9\xCD\xBB\xE1\xFF"), "ü╔═╗ß\u00A0");
  EXPECT_EQ(ShownFieldUtf8("NAME.ZIP    "), "NAME.ZIP");
  // With nothing but blanks, find_last_not_of gives npos; adding 1 wraps it to 0, and the whole
  // text is erased.
  EXPECT_EQ(ShownFieldUtf8("    "), "");
}

TEST(IsoHostDateTest, DayNumbersAsIsoDates) {
  // Day 1 is 1 January 1900, so 1 January 1980 is 80 * 365 + 19 leap days + 1 = 29220. Day 0
  // stands apart and gives that same date; 65535 is the highest number the type holds.
  const std::vector<std::pair<uint16_t, std::string>> cases = {
      {0, "1980-01-01"},     {1, "1900-01-01"},     {29220, "1980-01-01"},
      {34856, "1995-06-07"}, {65535, "2079-06-05"},
  };
  for (const auto& [day, iso] : cases) EXPECT_EQ(IsoHostDate(HostDayNumber{day}), iso) << day;
}

// Three areas: one with a header, one selected without files, one left
// out; the document parses, in the documented shape, with exact figures.
TEST(JsonDocumentTest, EveryAreaWithTheFiguresOfItsHeader) {
  const FileSummary popular = File("BIG.ZIP", -5, 34856, "A \"quoted\" \x01 text", 300);
  const FileSummary newest;  // never filled: the header shows an empty entry
  const AreaTotals totals{2, 4294967296.0 + 7, true};
  const AreaTotals none;
  // All three areas carry the same popular file, so the nulls expected for the second and third
  // come from their missing headers, not from a missing file.
  const std::vector<AreaReport> areas = {
      {1, "Utilities \x02", true, true, &totals, &popular, &newest, {}},
      {2, "Empty", true, false, &none, &popular, &newest, {}},
      {3, "Sysop", false, false, &totals, &popular, &newest, {}},
  };
  // This is 2^53 + 1, which a double cannot hold; it becomes 9007199254740992, the figure expected
  // below.
  const RunFigures run{"C:\\BBS\\", 3, 9, 9007199254740993.0};
  const nlohmann::json document = nlohmann::json::parse(WholeDocument(run, areas));

  EXPECT_EQ(document["format"], "korviden-areas");
  EXPECT_EQ(document["format_version"], 1);
  EXPECT_EQ(document["bbs_directory"], "C:\\BBS\\");
  EXPECT_EQ(document["totals"], (nlohmann::json{{"files", 9}, {"bytes", 9007199254740992}}));
  ASSERT_EQ(document["areas"].size(), 3u);
  const nlohmann::json& first = document["areas"][0];
  EXPECT_EQ(first["name"], "Utilities ☻");
  EXPECT_EQ(first["header"], "1.HDR");
  EXPECT_TRUE(first["no_header"].is_null());
  EXPECT_EQ(first["bytes"], 4294967303);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces. The order of the keys does not matter to the comparison.
  EXPECT_EQ(first["most_downloaded"], (nlohmann::json{{"name", "BIG.ZIP"},
                                                      {"size", -5},
                                                      {"date", "1995-06-07"},
                                                      {"downloads", 300},
                                                      {"last_access", "1980-01-01"},
                                                      {"description", "A \"quoted\" ☺ text"}}));
  EXPECT_TRUE(first["newest"].is_null());
  for (const auto& [index, reason] : {std::pair{1, "no-files"}, std::pair{2, "not-selected"}}) {
    const nlohmann::json& area = document["areas"][index];
    EXPECT_TRUE(area["header"].is_null()) << index;
    EXPECT_EQ(area["no_header"], reason);
    EXPECT_TRUE(area["most_downloaded"].is_null()) << index;
  }
  EXPECT_EQ(document["areas"][2]["selected"], false);
  EXPECT_EQ(document["areas"][2]["files"], 2);
}

TEST(JsonDocumentTest, NoAreasIsAnEmptyList) {
  const nlohmann::json document = nlohmann::json::parse(WholeDocument({"", 0, 0, 0}, {}));
  EXPECT_TRUE(document["areas"].is_array());
  EXPECT_TRUE(document["areas"].empty());
}

// Text from the BBS can never become markup, in the table or in a header.
TEST(WebPageTest, BbsTextIsEscapedWherePutIntoMarkup) {
  const AreaTotals totals{1, 1234567, true};
  std::string header(81, ' ');
  // The replacement is exactly 30 characters long, so the line keeps its 79 characters and the CR
  // LF lands on the last two.
  header.replace(0, 30, "\"><img src=x onerror=alert(1)>");
  header.replace(79, 2, "\r\n");
  const AreaReport area{7,     "<script>alert(1)</script>&'", true, true, &totals, nullptr, nullptr,
                        header};
  const std::string page = PageRow(area) + PageHeader(area);
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_EQ(page.find("<img"), std::string::npos) << page;
  // Finding the escaped forms shows that the text was kept and not merely dropped, which the two
  // checks above would also accept.
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&amp;&#39;"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#area-7\">7</a>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"figure\">1,234,567</td>"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"area-7\">"), std::string::npos);
}

TEST(WebPageTest, RowsOfSelectedAreasAndHeadersOfWrittenOnes) {
  const AreaTotals none;
  const AreaReport left{4, "Sysop", false, false, &none, nullptr, nullptr, {}};
  const AreaReport empty{5, "Empty", true, false, &none, nullptr, nullptr, {}};
  EXPECT_EQ(PageRow(left), "");
  EXPECT_EQ(PageHeader(empty), "");
  // Without a written header there is no section to lead to, so the row has no link.
  EXPECT_EQ(PageRow(empty).find("<a "), std::string::npos);
  EXPECT_NE(PageRow(empty).find("Empty"), std::string::npos);
}

TEST(WebPageTest, NumbersGroupedByThousands) {
  // 999 and 1000 sit on either side of the first comma. The magnitude of INT64_MIN does not fit in
  // an int64_t, so negating the number first would overflow.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-1234567, "-1,234,567"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(GroupedNumber(number), text);
}

// The page holds nothing that a browser would fetch or run.
TEST(WebPageTest, NoScriptAndNoResourceFromElsewhere) {
  // No area is added, so the search covers the fixed parts of the page and the run's figures.
  const std::string page = PageOpening({"C:\\BBS\\", 0, 0, 0}) + PageMiddle() + PageClosing();
  for (const char* word : {"<script", "<link", "<img", "src=", "http:", "https:", "url("}) {
    EXPECT_EQ(page.find(word), std::string::npos) << word;
  }
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
}  // namespace korviden
