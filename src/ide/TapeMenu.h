#pragma once
// The window's front end of the emulated tape player: the "&Tape" menu
// (open, play, pause, rewind, WAV export clean or dirty) and the "Tape
// Testing Options" group, whose three scroll bars set the replay speed
// error and the wow and flutter. All playing, loading and converting is
// the tape player's; this passes the user's choices on and keeps the
// group's caption. The widgets ask for file names with the dialog texts
// below and hand the answer in (nothing when the user cancelled).
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

struct WindowModel;
class TapeSupport;

// The tape dialogs: default extension and filter, in the dialog's own
// "caption|patterns|caption|patterns" form.
inline constexpr std::string_view kOpenTZXDefaultExt = "tzx";
inline constexpr std::string_view kOpenTZXFilter =
    "Tape files|*.tap;*.tzx|TZX only|*.tzx|TAP only|*.tap|All Files|*.*";
inline constexpr std::string_view kSaveWAVDefaultExt = "wav";
inline constexpr std::string_view kSaveWAVFilter = "WAV files|*.wav|All Files|*.*";

// n tenths as text: "-" when negative, then |n| div 10, ".", |n| mod 10.
std::string FormatTenths(int n);

class TapeMenu {
 public:
  TapeMenu(WindowModel& model, TapeSupport& tape) : model_(model), tape_(tape) {}

  // The chosen file becomes the tape file name, the WAV dialog's file name
  // becomes the same name with ".wav", and the tape is loaded.
  void mnuOpenTZXClick(const std::optional<std::string>& Chosen);
  void mnuTapePlayClick();
  void mnuTapePauseClick();
  void mnuTapeRewindClick();
  // False when the file could not be written (the tape player has said
  // why in the emulator messages).
  bool mnuTapeExportWAVCleanClick(const std::optional<std::string>& Chosen);
  bool mnuTapeExportWAVDirtyClick(const std::optional<std::string>& Chosen);
  // The change handler of the three scroll bars, whose positions are the
  // window model's sbTapeSpeedError, sbTapeWowAndFlutterAmplitude and
  // sbTapeWowAndFlutterFrequency.
  void sbTapeSpeedErrorChange();

  // "Tape Testing Options (0.0%,0.0%,0.1Hz)" and the like.
  const std::string& gbTapeOptionsCaption() const { return caption_; }
  // The file name the WAV dialog opens with.
  std::string SaveWAVDialogFileName;

 private:
  bool exportWav(const std::optional<std::string>& Chosen, bool bDirty);

  WindowModel& model_;
  TapeSupport& tape_;
  std::string caption_ = "Tape Testing Options";
};

}  // namespace tarn
