// The run's figures as one JSON document for other programs: the format
// "korviden-areas", version 1 (doc/korviden-areas.schema.json), every area 1
// to N with the figures its header shows. It is handed out in pieces, the
// opening, one piece per area in order, and the closing, so that a writer
// streams it area by area and never holds it whole.
#pragma once

#include <string>

#include "header/area_report.h"

namespace korviden {

inline constexpr int kJsonFormatVersion = 1;

/// The document up to the list of areas, which the areas' pieces fill.
std::string JsonOpening(const RunFigures& run);

/// The piece of one area; `first` for the first area written.
std::string JsonArea(const AreaReport& area, bool first);

/// The end of the list of areas and of the document, with a line end.
std::string JsonClosing();

}  // namespace korviden
