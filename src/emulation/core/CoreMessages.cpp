/*
 * Formats numbers and source locations as text for the emulator core and moves editor line markers
 * to match. Both location functions resolve the cell's source first, and touch no editor when it
 * has none.
 */
#include "emulation/core/CoreMessages.h"

#include <cstdio>

#include "platform/TextFormat.h"
#include "window/SourceTable.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

const TSource* editedSource(const TMemCell& cell, WindowServices& window) {
  // Must precede the indexing: an out-of-range SourceFile, negative included, counts as no source.
  if (cell.SourceFile < 0 || cell.SourceFile >= SourceTable::kMaxSources) return nullptr;
  const TSource& s = window.sources().SourceFiles[static_cast<size_t>(cell.SourceFile)];
  return (s.bHasEditor || s.OurEditor) ? &s : nullptr;
}

}  // namespace

std::string coreHex4(uint32_t v) {
  // Higher bits are dropped, so 0x12345 gives 2345.
  return hexDigits(v & 0xFFFF, 4);
}

std::string coreHex2(uint32_t v) {
  return hexDigits(v & 0xFF, 2);
}

std::string coreSourcePrefix(const TMemCell& cell, WindowServices& window) {
  const TSource* s = editedSource(cell, window);
  if (!s) return {};
  const int size = std::snprintf(nullptr, 0, "\"%s\":%5u :", s->ShortName.c_str(), cell.SourceLine);
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, "\"%s\":%5u :", s->ShortName.c_str(),
                cell.SourceLine);
  // Asking for the prefix also moves the run line, except on the Emulation page.
  if (window.model().pcMainApp != WindowModel::MainPage::Emulation)
    window.SetRunLine(cell.SourceFile, static_cast<int>(cell.SourceLine));
  return text;
}

void coreMarkDataBreakpointLine(const TMemCell& cell, WindowServices& window) {
  // Runs even when the cell has no editable source.
  window.UpdateEmulatorScreen(false);
  if (editedSource(cell, window))
    window.MarkALineInAnEditor(cell.SourceFile, static_cast<int>(cell.SourceLine));
}

}  // namespace tarn
