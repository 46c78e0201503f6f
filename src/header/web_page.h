// The BBS's file areas as one self-contained web page: a table of the
// selected areas, each linking to its header, then every written header as
// it reads on a code page 437 screen, in a <pre> of 79 columns. No script,
// no external resource: one file for any web server. Every text that comes
// from the BBS enters the markup through one function, which escapes it.
// Handed out in pieces (the opening, a row per area, the middle, a header
// per area, the closing) so that a writer streams it area by area.
#pragma once

#include <string>
#include <string_view>

#include "header/area_report.h"

namespace korviden {

/// Appends BBS text (code page 437) as the page's text: decoded as
/// ShownTextUtf8 decodes it, with &, <, >, " and ' written as references,
/// so that it can never become markup.
void AppendPageText(std::string& page, std::string_view cp437);

/// The page up to the first row of the table of areas.
std::string PageOpening(const RunFigures& run);

/// The row of one area of the table; none for an area not selected.
std::string PageRow(const AreaReport& area);

/// The end of the table, before the headers.
std::string PageMiddle();

/// The section of one area's header; none for an area without one.
std::string PageHeader(const AreaReport& area);

/// The end of the page.
std::string PageClosing();

/// A whole number with commas between groups of three digits: "1,234,567".
std::string GroupedNumber(int64_t number);

}  // namespace korviden
