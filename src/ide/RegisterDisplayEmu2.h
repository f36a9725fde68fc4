#pragma once
// The register display of the second emulation page: the disassembly line
// at PC and the register console with its memory rows, as the register
// panel wrote them for that page at its last refresh.
#include <QGroupBox>

class QLabel;

namespace tarn {

class QelConsole;
class RegisterPanel;

class RegisterDisplayEmu2 : public QGroupBox {
 public:
  explicit RegisterDisplayEmu2(QWidget* Parent = nullptr);

  // Copies the panel's second-page texts.
  void refresh(const RegisterPanel& Panel);
  // Clears the console and writes its labels.
  void resetConsole();

  QLabel* EmuLine_Alt;
  QelConsole* qelCon1_Alt;
};

}  // namespace tarn
