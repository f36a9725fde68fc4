/*
 * Passes the user's tape choices to the tape player and copies the testing options from the window
 * model into the player's settings.
 */
#include "ide/TapeMenu.h"

#include <cstdlib>
#include <filesystem>

#include "emulation/spectrum/TapeSupport.h"
#include "window/WindowModel.h"

namespace tarn {

// The sign is written apart because -5 / 10 is 0 and would lose it: -5 gives "-0.5". The wider
// type keeps the smallest int from overflowing.
std::string FormatTenths(int n) {
  const long long magnitude = std::llabs(static_cast<long long>(n));
  return (n < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

void TapeMenu::mnuOpenTZXClick(const std::optional<std::string>& Chosen) {
  if (!Chosen) return;
  // Must be set before Tape_Load, which takes no file name.
  tape_.state().FileName = *Chosen;
  std::filesystem::path wav(*Chosen);
  wav.replace_extension(".wav");
  SaveWAVDialogFileName = wav.string();
  tape_.Tape_Load();
}

void TapeMenu::mnuTapePlayClick() {
  tape_.Tape_Play();
}

void TapeMenu::mnuTapePauseClick() {
  tape_.Tape_Pause();
}

void TapeMenu::mnuTapeRewindClick() {
  tape_.Tape_Rewind();
}

bool TapeMenu::exportWav(const std::optional<std::string>& Chosen, bool bDirty) {
  // Cancelling returns true, as false is kept for a failed write.
  if (!Chosen) return true;
  SaveWAVDialogFileName = *Chosen;
  return tape_.Tape_ExportWav(*Chosen, bDirty);
}

bool TapeMenu::mnuTapeExportWAVCleanClick(const std::optional<std::string>& Chosen) {
  return exportWav(Chosen, false);
}

bool TapeMenu::mnuTapeExportWAVDirtyClick(const std::optional<std::string>& Chosen) {
  return exportWav(Chosen, true);
}

void TapeMenu::sbTapeSpeedErrorChange() {
  // Position 1000 means no speed error: 985 shows as "-1.5%".
  caption_ = "Tape Testing Options (" + FormatTenths(model_.sbTapeSpeedError - 1000) + "%," +
             FormatTenths(model_.sbTapeWowAndFlutterAmplitude) + "%," +
             FormatTenths(model_.sbTapeWowAndFlutterFrequency) + "Hz)";
  TapeSettings& s = tape_.settings();
  s.sbTapeSpeedError = model_.sbTapeSpeedError;
  s.sbTapeWowAndFlutterAmplitude = model_.sbTapeWowAndFlutterAmplitude;
  s.sbTapeWowAndFlutterFrequency = model_.sbTapeWowAndFlutterFrequency;
  // Called last, once all three settings are copied.
  tape_.Tape_ApplySettings();
}

}  // namespace tarn
