#pragma once
// Reading the window's settings into the window model at start and writing
// them back at close. What cannot be read (an unreadable file, a value that
// is junk) gets its default, and the output log says so; a close that cannot
// write the settings says so in a message box.
#include <string>
#include <vector>

namespace tarn {

namespace platform {
class SettingsStore;
}
struct WindowModel;
class WindowServices;

class WindowSettings {
 public:
  WindowSettings(platform::SettingsStore& Store, WindowModel& Model, WindowServices* Window)
      : store_(Store), model_(Model), window_(Window) {}

  // The developer flag, then every value in its order, each with its
  // default, into the model. The problems found are kept in problems().
  void ExtractFromRegistry();
  // Every value but the read-only ones, at the full settings key, unless the
  // settings were cleared during the run. The caller frees the
  // source-declared option controls first. False when the file could not be
  // written (the user has been told).
  bool SaveToRegistry();

  // Names of the values that held junk at the last read.
  const std::vector<std::string>& junkValues() const { return junk_; }
  // The messages of the last read or write, as given to the output log.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  bool readStored(const std::string& Name, std::string& Text) const;
  void report(const std::string& Text);

  platform::SettingsStore& store_;
  WindowModel& model_;
  WindowServices* window_;
  std::vector<std::string> junk_;
  std::vector<std::string> problems_;
};

}  // namespace tarn
