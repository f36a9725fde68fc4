#pragma once
// The run control's buttons and boxes: Reset Z80 with Cold, RUN, Step,
// Emulate, the speed choice, Trap on error, Follow Execution and the display
// update rate. Clicks go to RunControl; its state shows on the buttons.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tarn {

class RunControl;
struct WindowModel;

class RunControlWidget : public QWidget {
 public:
  RunControlWidget(RunControl& Run, WindowModel& Model, QWidget* Parent = nullptr);

  // Captions, ticks and enables from run control and the model.
  void refresh();

  QComboBox* combMachineType;
  QPushButton* btnReset;
  QCheckBox* cbColdReset;
  QPushButton* btnRun;
  QPushButton* btnStep;
  QPushButton* btnEmulate;
  QCheckBox* cbEmulateTrapping;
  QCheckBox* cbFollowExecution;
  QGroupBox* rgSpeedSel;
  QRadioButton* rbSpeedNormal;
  QRadioButton* rbSpeedFlatOut;
  QScrollBar* sbDisplayUpdateRate;

 private:
  RunControl& run_;
  WindowModel& model_;
};

}  // namespace tarn
