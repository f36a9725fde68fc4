#pragma once
// The settings as the window's controls take them: loading puts every value
// into its control (the window model) and then runs, in the order the values
// are read, the change or click handler of each control whose value changed,
// as after a user action; a value equal to the control's runs none, and
// combo boxes run none at all. Some values have a follow-up that runs after
// them in any case (the editor font, the reformatter columns, ...). Saving
// writes the controls back.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarn {

namespace platform {
class SettingsStore;
}
class WindowServices;

class SettingsBinding {
 public:
  using Handler = std::function<void()>;

  SettingsBinding(platform::SettingsStore& Store, WindowServices& Window)
      : store_(Store), window_(Window) {}

  // The handler of the control that the value Name belongs to.
  void onChange(const std::string& Name, Handler H) { changeHandlers_[Name] = std::move(H); }
  // Runs the handler of the control of Name, as after a user's change.
  void changed(const std::string& Name) {
    if (auto h = changeHandlers_.find(Name); h != changeHandlers_.end() && h->second) h->second();
  }
  // Runs after the value Name is read, changed or not.
  void after(const std::string& Name, Handler H) { followUps_[Name] = std::move(H); }
  // Runs after the last value.
  Handler afterAll;
  // Frees the option controls that sources created (FreeOptionComponents)
  // before the values are written.
  Handler beforeSave;

  // TForm1.ExtractFromRegistry with the handlers; returns the names of the
  // values whose handlers ran, in order.
  std::vector<std::string> Load();
  // TForm1.SaveToRegistry; false when the file could not be written.
  bool Save();

  // The value is a combo box's (or list's) item index: setting it runs no handler.
  static bool isListIndex(const std::string& Name);
  // The value is no control's state (window geometry, the run counter, the
  // terminal's caret): no handler either.
  static bool isLayout(const std::string& Name);

 private:
  platform::SettingsStore& store_;
  WindowServices& window_;
  std::map<std::string, Handler> changeHandlers_;
  std::map<std::string, Handler> followUps_;
};

}  // namespace tarn
