#pragma once
// The register panel's widgets: an edit per register (Enter writes it), the
// interrupt box, the paging registers, the disassembly line, the register
// console with its memory rows and the AY register box. They show what
// RegisterPanel wrote at its last refresh.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tarn {

class QelConsole;
class QelConsoleModel;
class RegisterPanel;

// A register console of 100 x 15 cells at its cells' own size, named Name.
QelConsole* NewRegisterConsole(const char* Name);
// The console cleared with the labels of its row layout.
void WriteRegisterConsoleLabels(QelConsoleModel& Console);
// The memory rows a refresh wrote (empty ones left as they are).
void WriteRegisterConsoleRows(QelConsoleModel& Console, const std::array<std::string, 6>& Rows);

class RegisterPanelWidget : public QWidget {
 public:
  RegisterPanelWidget(RegisterPanel& Panel, QWidget* Parent = nullptr);

  // Copies the panel's texts into the widgets.
  void refresh();
  // Clears the console and writes its labels.
  void resetConsole();
  // The text of one console row.
  std::string consoleLine(int Row) const;

  std::array<QLineEdit*, 16> eReg{};
  QLineEdit* eZXMemPage;
  QLineEdit* eZXMemPage2;
  QCheckBox* cbIntEnabled;
  QLabel* EmuLine;
  QelConsole* qelCon1;
  QGroupBox* gbAY_Regs;
  std::array<QLineEdit*, 10> eAY{};
  // Clicking the interrupt box sets IFF1 and IFF2.
  std::function<void(bool)> OnIntEnabledClick;

 private:
  RegisterPanel& panel_;
};

}  // namespace tarn
