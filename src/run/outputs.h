// The outputs beside the headers that the long options ask for, the JSON
// document (--json=FILE) and the web page (--html=FILE): their paths
// checked before the scan, and the files written after the area pass, from
// its tables, area by area, each under a temporary name and put in
// place once whole, so that every other ending leaves the old file as it was.
#pragma once

#include <functional>
#include <string_view>

#include "header/header_writer.h"
#include "run/run_state.h"

namespace korviden {

/// Ends the run with status 1 before anything is written when an output
/// cannot go where it is named: a directory that is missing or may not be
/// written to, a path that is a directory or another file than a plain one
/// (a device, a FIFO), one of the files the run reads, both outputs naming
/// one file, or
/// the name of a header or header in the making of areas 1 to N in the
/// current directory (in any case).
void CheckOutputPaths(RunState& state);

/// Writes the outputs asked for, one after the other, calling
/// `betweenAreas` between areas; a failure ends the run with status 1, the
/// file it met left as it was.
void WriteOutputs(RunState& state, const std::function<void()>& betweenAreas);

/// What the header of area `n` named `name` is made from.
HeaderInput AreaHeaderInput(const RunState& state, int16_t n, std::string_view name);

}  // namespace korviden
