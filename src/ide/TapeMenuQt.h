#pragma once
// The widgets of the tape menu model: the "&Tape" menu with its file
// dialogs, and the "Tape Testing Options" group with its three scroll bars.
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "ide/TapeMenu.h"

class QGroupBox;
class QMenu;
class QScrollBar;
class QWidget;

namespace tarn {

// A dialog filter of the "caption|patterns|..." form as Qt writes it:
// "caption (pattern pattern);;...", with "*.*" as "*".
QString QtFileFilter(std::string_view Filter);

// Owned by its creator, not by a parent object; the menu and the group are
// the parent widget's.
class TapeMenuQt : public QObject {
 public:
  TapeMenuQt(TapeMenu& menu, WindowModel& model, QWidget* parent);

  QMenu* mnuTapeTop = nullptr;
  QGroupBox* gbTapeOptions = nullptr;
  QScrollBar* sbTapeSpeedError = nullptr;
  QScrollBar* sbTapeWowAndFlutterAmplitude = nullptr;
  QScrollBar* sbTapeWowAndFlutterFrequency = nullptr;

  // The scroll bars take the model's positions (after the settings load).
  void refresh();

 private:
  std::optional<std::string> askOpen();
  std::optional<std::string> askSave();
  void changed();

  TapeMenu& menu_;
  WindowModel& model_;
  QWidget* parent_;
};

}  // namespace tarn
