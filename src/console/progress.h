// The moving parts of the scanning window (spinner, percentage, bar, the
// file being read and the last file taken) and the "working on" box of the
// area pass. Percentage and bar are repainted only when their value changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

struct ProgressState {
  int16_t spinnerIndex = 1;  ///< 1-based glyph to show next
  int16_t lastPercent = 0;
  int16_t lastBarLength = 0;
};

/// Record `count` (1 to `total`) of the file database was read and counted.
void UpdateProgress(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                    int32_t count, int32_t total);
/// The spinner turned `steps` times (once per counted record whose number is
/// a multiple of 3): shows the glyph the last turn shows.
void TurnSpinner(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                 uint32_t steps);
/// The percentage and the bar for record `count` of `total`, each written
/// only when its value changed.
void ShowPercentAndBar(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                       int32_t count, int32_t total);

/// What the scan has told since the scanning window was last painted. The
/// scan reports every record, but only a frame sent to the terminal shows
/// anything; painting what is pending just before each frame gives the same
/// screen as painting every record, at a fraction of the work.
struct PendingProgress {
  int32_t count = 0;  ///< the latest counted record, 0 when none is pending
  int32_t total = 0;
  uint32_t spinnerSteps = 0;
  std::array<char, 12> scanningName{};
  std::array<char, 12> lastProcessed{};
  bool hasScanningName = false;
  bool hasLastProcessed = false;
};

/// Keeps what UpdateProgress and ShowScanningName would paint for a record.
void NoteRecordCounted(PendingProgress& pending, int32_t count, int32_t total,
                       std::string_view name12);
/// Keeps what ShowLastProcessed would paint.
void NoteLastProcessed(PendingProgress& pending, std::string_view name12);
/// Paints what is pending, as the calls it stands for would have, and
/// forgets it.
void DrawPendingProgress(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                         PendingProgress& pending);
/// The 12-character name field of the file being read, on row 10.
void ShowScanningName(TextScreen& screen, const ScreenPalette& palette, std::string_view name12);
/// The 12-character name field of the last file taken, on row 11.
void ShowLastProcessed(TextScreen& screen, const ScreenPalette& palette, std::string_view name12);
/// The box that shows the header file being worked on.
void DrawWorkingBox(TextScreen& screen, const ScreenPalette& palette);
/// Shows a header file name ("12.HDR") centred in the box.
void ShowWorkingName(TextScreen& screen, const ScreenPalette& palette, std::string_view name);

}  // namespace korviden
