#pragma once
// The "Config" page: the options the assembler, the editors and the
// machines read, on one tab per subject. Which option sits on which tab, in
// which order and under which caption is the table ConfigOptions(); the
// page only builds a control per row. A control writes its window model
// value and then runs the change handler the settings binding holds for it,
// the same one that runs when a loaded value differs, so a click and a
// restart act alike.
#include <QWidget>
#include <span>
#include <string>
#include <vector>

class QTabWidget;
class QVBoxLayout;

namespace tarn {

struct WindowModel;
class SettingsBinding;

enum class ConfigTab { Assembler, Editor, Emulator, FilesAndBackups, Disassembler, Misc };
inline constexpr int kConfigTabCount = static_cast<int>(ConfigTab::Misc) + 1;
const char* ConfigTabCaption(ConfigTab Tab);

struct ConfigOption {
  const char* setting;  // the settings value name (SettingsSchema)
  const char* control;  // the control's name
  ConfigTab tab;
  const char* caption;
  // Numeric edits: the range and the decimals shown.
  double lo = 0, hi = 0;
  int decimals = 0;
  // Placed on the row of the option before it (a radio button's count, a
  // disk's write protection).
  bool sameRow = false;
};

// Every option of the page, tab by tab in the order shown.
std::span<const ConfigOption> ConfigOptions();
// The check box and number settings whose controls are on other pages (or
// that are no control's: window layout, list indices); the page leaves them
// out.
std::span<const char* const> ConfigOwnedElsewhere();
const ConfigOption* FindConfigOption(const std::string& Setting);

class ConfigPage : public QWidget {
 public:
  ConfigPage(WindowModel& Model, SettingsBinding& Binding, QWidget* Parent = nullptr);

  QTabWidget* tabs;
  // The control of a setting (object name: the model field's control
  // name), null when the page has none.
  QWidget* control(const std::string& Setting) const;
  // Every control shows its model value again, running no handler.
  void refreshFromModel();
  // The first run's preselection.
  void showEditorOptions();

 private:
  struct Row {
    const ConfigOption* option;
    QWidget* widget;
  };
  void build();
  void changed(const ConfigOption& Option);

  WindowModel& model_;
  SettingsBinding& binding_;
  std::vector<Row> rows_;
  bool refreshing_ = false;
};

}  // namespace tarn
