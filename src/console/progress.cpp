#include "console/progress.h"

#include <cmath>
#include <cstring>
#include <string>

#include "console/main_screen.h"

namespace korviden {

namespace {

constexpr int kProgressRow = 13;
constexpr int kSpinnerColumn = 58;
constexpr int kPercentColumn = 52;
constexpr int kBarCells = 28;
constexpr uint8_t kSpinnerGlyphs[4] = {179, '/', 196, '\\'};

// The working box: frame from row 12, column 32, 14 columns inside.
constexpr int kBoxTop = 12;
constexpr int kBoxBottom = 16;
constexpr int kBoxLeft = 32;
constexpr int kBoxInside = 14;
constexpr int kNameRow = 14;
constexpr int kNameColumn = 36;
constexpr int kNameField = 8;

void WriteAt(TextScreen& screen, int row, int column, std::string_view text) {
  screen.MoveTo(row, column);
  screen.WriteText(text);
}

void SetColors(TextScreen& screen, const ColorPair& pair) {
  screen.SetColors(pair.fg, pair.bg);
}

// `text` centred in `width` columns, the odd blank on the right.
std::string Centred(std::string_view text, int width) {
  const int left = (width - static_cast<int>(text.size())) / 2;
  std::string field(left, ' ');
  field += text;
  field.resize(width, ' ');
  return field;
}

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
  SetColors(screen, palette.TextColors);
  WriteAt(screen, kProgressRow, kSpinnerColumn,
          std::string(1, static_cast<char>(kSpinnerGlyphs[state.spinnerIndex - 1])));
  if (++state.spinnerIndex > 4) state.spinnerIndex = 1;
}

void ShowPercentAndBar(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                       int32_t count, int32_t total) {
  const int16_t percent = ScaledDown(count, total, 100);
  if (percent != state.lastPercent) {
    std::string text = std::to_string(percent);
    if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
    SetColors(screen, palette.TextColors);
    WriteAt(screen, kProgressRow, kPercentColumn, text);
    state.lastPercent = percent;
  }

  const int16_t bar = ScaledDown(count, total, kBarCells);
  if (bar != state.lastBarLength) {
    SetColors(screen, palette.BarColors);
    WriteAt(screen, kProgressRow, kBarColumn, std::string(bar, static_cast<char>(219)));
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
  SetColors(screen, palette.TextColors);
  WriteAt(screen, 10, kValueColumn, name12);
}

void ShowLastProcessed(TextScreen& screen, const ScreenPalette& palette, std::string_view name12) {
  SetColors(screen, palette.TextColors);
  WriteAt(screen, 11, kValueColumn, name12);
}

void DrawWorkingBox(TextScreen& screen, const ScreenPalette& palette) {
  const int boxRight = kBoxLeft + kBoxInside + 1;
  for (int row = kBoxTop + 1; row <= kBoxBottom + 1; ++row) {
    CastShadow(screen, palette, row, boxRight + 1, boxRight + 2);
  }
  CastShadow(screen, palette, kBoxBottom + 1, kBoxLeft + 2, boxRight + 2);

  const std::string rule(kBoxInside, static_cast<char>(205));
  SetColors(screen, palette.FrameColors);
  WriteAt(screen, kBoxTop, kBoxLeft, "\xC9" + rule + "\xBB");
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    WriteAt(screen, row, kBoxLeft, "\xBA" + std::string(kBoxInside, ' ') + "\xBA");
  }
  WriteAt(screen, kBoxBottom, kBoxLeft, "\xC8" + rule + "\xBC");

  constexpr std::string_view kTitle = " Working on ";
  SetColors(screen, palette.TextColors);
  WriteAt(screen, kBoxTop, (kScreenColumns - static_cast<int>(kTitle.size())) / 2, kTitle);
}

// Names of five-digit areas do not fit the 8-column field; they are centred
// on the whole inside of the box instead, blanks included. Should a short
// name follow such a long one, what is left of the long one beside the field
// is blanked too.
void ShowWorkingName(TextScreen& screen, const ScreenPalette& palette, std::string_view name) {
  SetColors(screen, palette.TextColors);
  if (name.size() > static_cast<size_t>(kNameField)) {
    WriteAt(screen, kNameRow, kBoxLeft + 1, Centred(name.substr(0, kBoxInside), kBoxInside));
    return;
  }
  if (screen.CharAt(kNameRow, kNameColumn - 1) != ' ' ||
      screen.CharAt(kNameRow, kNameColumn + kNameField) != ' ') {
    WriteAt(screen, kNameRow, kBoxLeft + 1, std::string(kBoxInside, ' '));
  }
  WriteAt(screen, kNameRow, kNameColumn, Centred(name, kNameField));
}

}  // namespace korviden
