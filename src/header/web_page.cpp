/*
 * Builds the HTML page as strings that are valid only when joined in order: PageOpening, a PageRow
 * per area, PageMiddle, a PageHeader per area, PageClosing. The opening leaves the table and the
 * body open for later pieces to close. Rows and header sections are tied together by the anchor
 * both derive from the area number, and both test headerWritten, so a link has a section to lead
 * to.
 */
#include "header/web_page.h"

#include <cstdint>
#include <string>

#include "header/header_writer.h"
#include "identity.h"

namespace korviden {

namespace {

// The page forbids every script and every resource from elsewhere, should
// markup ever slip through; the styles are its own.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content=")";

// Box drawing needs a monospace font that has its characters and a line
// height of one cell, so that the frame's lines join.
constexpr std::string_view kStyle = R"(">
<title>File areas</title>
<style>
body { font-family: system-ui, "DejaVu Sans", "Liberation Sans", Arial, sans-serif;
       margin: 1.5em; color: #111; background: #fff; }
table { border-collapse: collapse; margin-bottom: 2em; }
th, td { padding: 0.2em 0.8em; border-bottom: 1px solid #ccc; text-align: left; }
td.figure, th.figure { text-align: right; font-variant-numeric: tabular-nums; }
section { margin: 1.5em 0; }
h2 { font-size: 1.1em; margin: 0 0 0.4em; }
pre { font-family: "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", Consolas,
      "Cascadia Mono", "Lucida Console", "Courier New", monospace;
      font-size: 15px; line-height: 1.12; color: #c0c0c0; background: #000;
      padding: 0.6em; margin: 0; width: 79ch; white-space: pre; overflow-x: auto; }
</style>
</head>
<body>
<h1>File areas</h1>
)";

// Serves both the link in PageRow and the id in PageHeader, so the two cannot drift apart: area 7
// gives "area-7" in both.
std::string AreaAnchor(int16_t number) {
  return "area-" + std::to_string(number);
}

// Works byte by byte, which is sound for UTF-8: the five characters are ASCII, and the bytes of a
// multi-byte character are all 0x80 or above. Quotes are escaped too because PageOpening writes
// into a quoted attribute.
void AppendEscaped(std::string& page, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&':
        page += "&amp;";
        break;
      case '<':
        page += "&lt;";
        break;
      case '>':
        page += "&gt;";
        break;
      case '"':
        page += "&quot;";
        break;
      case '\'':
        page += "&#39;";
        break;
      default:
        page += c;
    }
  }
}

void AppendFigureCell(std::string& page, double figure) {
  page += "<td class=\"figure\">";
  page += GroupedNumber(WholeFigure(figure));
  page += "</td>";
}

}  // namespace

// Decoding comes first, so the escaping sees the very characters the page will hold.
void AppendPageText(std::string& page, std::string_view cp437) {
  AppendEscaped(page, ShownTextUtf8(cp437));
}

std::string GroupedNumber(int64_t number) {
  const bool negative = number < 0;
  // Negating in unsigned arithmetic keeps the lowest int64_t from overflowing; its magnitude,
  // 2^63, fits in uint64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  std::string digits;
  int inGroup = 0;
  // The body runs at least once, so 0 gives "0".
  do {
    // Digits are added from the right, and a comma goes in only when a fourth digit is due: 999
    // gets none, while 1234 has "234" when the 1 comes, giving "1,234". The count restarts at 1
    // because that digit already belongs to the new group.
    if (inGroup++ == 3) {
      digits.insert(digits.begin(), ',');
      inGroup = 1;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

std::string PageOpening(const RunFigures& run) {
  std::string page(kHead);
  // kHead ends inside the content attribute of the generator tag, and kStyle begins with the quote
  // that closes it, so only escaped text may come between them.
  AppendEscaped(page, kProgramTitle);
  page += " (korviden ";
  AppendEscaped(page, kProgramVersion);
  page += ')';
  page += kStyle;
  page += "<p>";
  page += GroupedNumber(run.totalFiles);
  page += " files, ";
  page += GroupedNumber(WholeFigure(run.totalBytes));
  page += " bytes online.</p>\n";
  page += "<table>\n<thead><tr><th class=\"figure\">Area</th><th>Name</th>";
  page += "<th class=\"figure\">Files</th><th class=\"figure\">Bytes</th></tr></thead>\n<tbody>\n";
  return page;
}

std::string PageRow(const AreaReport& area) {
  if (!area.selected) return std::string();
  // A named local, so that the reference below stays valid until the row is built.
  const AreaTotals noTotals;
  const AreaTotals& totals = area.totals ? *area.totals : noTotals;
  std::string row = "<tr><td class=\"figure\">";
  const std::string link = "<a href=\"#" + AreaAnchor(area.number) + "\">";
  const std::string number = std::to_string(area.number);
  // Without a written header the number and name stay plain text, as no section would carry the
  // anchor.
  row += area.headerWritten ? link + number + "</a>" : number;
  row += "</td><td>";
  if (area.headerWritten) row += link;
  AppendPageText(row, area.name);
  if (area.headerWritten) row += "</a>";
  row += "</td>";
  AppendFigureCell(row, totals.fileCount);
  AppendFigureCell(row, totals.byteTotal);
  row += "</tr>\n";
  return row;
}

std::string PageMiddle() {
  return "</tbody>\n</table>\n";
}

// The header's lines without their CR LF, one text line each.
std::string PageHeader(const AreaReport& area) {
  if (!area.headerWritten) return std::string();
  std::string section = "<section id=\"" + AreaAnchor(area.number) + "\">\n<h2>Area ";
  section += std::to_string(area.number);
  section += ": ";
  AppendPageText(section, area.name);
  section += "</h2>\n<pre>";
  // Takes whole lines only: a shorter remainder at the end is left out, and empty header bytes
  // give an empty block.
  for (size_t at = 0; at + kHeaderLineBytes <= area.headerBytes.size(); at += kHeaderLineBytes) {
    // The break goes before each line but the first, so the block does not end in a blank line.
    if (at > 0) section += '\n';
    AppendPageText(section, area.headerBytes.substr(at, kHeaderLineBytes - 2));
  }
  section += "</pre>\n</section>\n";
  return section;
}

std::string PageClosing() {
  std::string page = "<footer><p>Made by ";
  AppendEscaped(page, kProgramTitle);
  page += ".</p></footer>\n</body>\n</html>\n";
  return page;
}

}  // namespace korviden
