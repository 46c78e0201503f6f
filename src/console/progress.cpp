#include "console/progress.h"

#include <cmath>
#include <cstring>
#include <string>

#include "console/drawing.h"
#include "console/main_screen.h"

namespace korviden {

namespace {

constexpr ScanningWindowCells kCells = kScanningWindow;
constexpr uint8_t kSpinnerGlyphs[4] = {179, '/', 196, '\\'};

// The working box, over the middle of the scanning window.
constexpr Box kBox{.top = 12, .left = 32, .insideRows = 3, .insideColumns = 14};
constexpr int kNameRow = 14;
constexpr int kNameColumn = 36;
constexpr int kNameField = 8;

// Division first, then the scale, then rounded down: the order fixes the
// results at the exact fractions (7 of 7 is 100, never 99).
int16_t ScaledDown(int32_t count, int32_t total, int scale) {
  return static_cast<int16_t>(std::floor(count / static_cast<double>(total) * scale));
}

// A name field kept for later: 12 characters, blank-padded.
void KeepName(std::string_view name12, std::array<char, 12>& kept) {
  if (name12.size() == kept.size()) {  // as the scan gives it: one fixed copy
    std::memcpy(kept.data(), name12.data(), kept.size());
    return;
  }
  kept.fill(' ');
  name12.copy(kept.data(), kept.size());
}

std::string_view View(const std::array<char, 12>& name) {
  return {name.data(), name.size()};
}

}  // namespace

void TurnSpinner(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                 uint32_t steps) {
  if (steps == 0) return;
  // The glyph shown after `steps` turns is the one the last turn writes.
  state.spinnerIndex = static_cast<int16_t>((state.spinnerIndex - 1 + (steps - 1)) % 4 + 1);
  WriteAt(screen, kCells.progressRow, kCells.spinnerColumn,
          Repeat(kSpinnerGlyphs[state.spinnerIndex - 1], 1), palette.TextColors);
  if (++state.spinnerIndex > 4) state.spinnerIndex = 1;
}

void ShowPercentAndBar(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                       int32_t count, int32_t total) {
  const int16_t percent = ScaledDown(count, total, 100);
  if (percent != state.lastPercent) {
    WriteAt(screen, kCells.progressRow, kCells.percentColumn,
            RightAligned(std::to_string(percent), 3), palette.TextColors);
    state.lastPercent = percent;
  }

  const int16_t bar = ScaledDown(count, total, kCells.barCells);
  if (bar != state.lastBarLength) {
    WriteAt(screen, kCells.progressRow, kCells.barColumn, Repeat(219, bar), palette.BarColors);
    state.lastBarLength = bar;
  }
}

void UpdateProgress(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                    int32_t count, int32_t total) {
  TurnSpinner(screen, palette, state, count % 3 == 0 ? 1 : 0);
  ShowPercentAndBar(screen, palette, state, count, total);
}

void NoteRecordCounted(PendingProgress& pending, int32_t count, int32_t total,
                       std::string_view name12) {
  pending.count = count;
  pending.total = total;
  if (count % 3 == 0) ++pending.spinnerSteps;
  KeepName(name12, pending.scanningName);
  pending.hasScanningName = true;
}

void NoteLastProcessed(PendingProgress& pending, std::string_view name12) {
  KeepName(name12, pending.lastProcessed);
  pending.hasLastProcessed = true;
}

void DrawPendingProgress(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                         PendingProgress& pending) {
  if (pending.count > 0) {
    TurnSpinner(screen, palette, state, pending.spinnerSteps);
    ShowPercentAndBar(screen, palette, state, pending.count, pending.total);
  }
  if (pending.hasScanningName) ShowScanningName(screen, palette, View(pending.scanningName));
  if (pending.hasLastProcessed) ShowLastProcessed(screen, palette, View(pending.lastProcessed));
  pending = PendingProgress{};
}

void ShowScanningName(TextScreen& screen, const ScreenPalette& palette, std::string_view name12) {
  WriteAt(screen, kCells.scanningRow, kCells.valueColumn, name12, palette.TextColors);
}

void ShowLastProcessed(TextScreen& screen, const ScreenPalette& palette, std::string_view name12) {
  WriteAt(screen, kCells.lastProcessedRow, kCells.valueColumn, name12, palette.TextColors);
}

void DrawWorkingBox(TextScreen& screen, const ScreenPalette& palette) {
  CastShadow(screen, palette, kBox);
  DrawBox(screen, kBox, palette.FrameColors);
  constexpr std::string_view kTitle = " Working on ";
  WriteAt(screen, kBox.top, TitleColumn(kTitle), kTitle, palette.TextColors);
}

// Names of five-digit areas do not fit the 8-column field; they are centred
// on the whole inside of the box instead, blanks included. Should a short
// name follow such a long one, what is left of the long one beside the field
// is blanked too.
void ShowWorkingName(TextScreen& screen, const ScreenPalette& palette, std::string_view name) {
  SetColors(screen, palette.TextColors);
  if (name.size() > static_cast<size_t>(kNameField)) {
    WriteAt(screen, kNameRow, kBox.left + 1, Centred(name, kBox.insideColumns, OddBlank::kRight));
    return;
  }
  if (screen.CharAt(kNameRow, kNameColumn - 1) != ' ' ||
      screen.CharAt(kNameRow, kNameColumn + kNameField) != ' ') {
    WriteAt(screen, kNameRow, kBox.left + 1, Repeat(' ', kBox.insideColumns));
  }
  WriteAt(screen, kNameRow, kNameColumn, Centred(name, kNameField, OddBlank::kRight));
}

}  // namespace korviden
