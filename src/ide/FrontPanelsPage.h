#pragma once
// The second emulation page: the Ostrel's VDU screen with its switch panel
// below it, the Membership Card's panel with its serial console, and the
// emulator text I/O page. The machines drive them through the session;
// these widgets only show the panels' state and pass clicks on.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "ide/FrontPanels.h"
#include "ide/FrontPanelsMachines.h"
#include "ide/FrontPanelsWidgets.h"
#include "ide/Led.h"
#include "ide/QelConsole.h"
#include "ide/TextIoPage.h"

namespace tarn {

class EmulationSession;
class RegisterDisplayEmu2;

// One picture of the Ostrel panel: a toggle switch (address or data) or a
// push button, told apart by its Tag.
class OstrelSwitch : public QWidget {
 public:
  OstrelSwitch(uint32_t Tag, QWidget* Parent);
  uint32_t Tag() const { return tag_; }
  // A switch shows up while this says it is on.
  std::function<bool()> IsOn;
  std::function<void(uint32_t Tag)> Clicked;
  std::function<void(uint32_t Tag, bool Shift, bool Ctrl)> Moved;
  QSize sizeHint() const override { return QSize(22, 34); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  uint32_t tag_;
};

// The switch panel (gbHomebrew): the bus LEDs over their switches, the
// buttons and the status LEDs.
class OstrelPanelWidget : public QGroupBox {
 public:
  OstrelPanelWidget(OstrelPanel& Panel, QWidget* Parent);
  // Brightness 0..255 of the bus LEDs, 0..15 A0..A15 and 16..23 D0..D7.
  void showPanel(const std::array<uint8_t, 24>& Brightness, bool Halt);

  std::array<Led*, 16> sLEDA{};  // by bit
  std::array<Led*, 8> sLEDD{};
  std::array<OstrelSwitch*, 16> addressSwitches{};
  std::array<OstrelSwitch*, 8> dataSwitches{};
  OstrelSwitch* button(uint32_t Tag) const;
  QLabel* lHomebrewWrite;
  Led *jLED24, *jLED25, *jLED26, *jLED27;  // RUN, READ, SET, HALT

 private:
  OstrelPanel& panel_;
  std::array<OstrelSwitch*, 5> buttons_{};
};

// The VDU screen panel (pHomebrewScreen) with its paint box (pbHomebrew).
class OstrelVduView : public QFrame {
 public:
  OstrelVduView(const OstrelFrontPanel& Screen, QWidget* Parent);
  // The panel takes the bitmap's size plus the frame.
  void fitBitmap();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const OstrelFrontPanel& screen_;
};

// The page scrolls rather than squeeze the fixed-size screen and panels.
class FrontPanelsPage : public QScrollArea {
 public:
  FrontPanelsPage(EmulationSession& Session, QWidget* Parent);
  ~FrontPanelsPage() override;

  OstrelPanel ostrel;
  std::unique_ptr<OstrelFrontPanel> ostrelScreen;
  OstrelVduView* pHomebrewScreen;
  OstrelPanelWidget* gbHomebrew;
  QScrollBar* sbHomebrewA;  // below the switch panel
  // Right of the VDU screen: the panel behind the page's register display.
  QFrame* pEMU2Panel;
  RegisterDisplayEmu2* gbRegDisplayEmu2;
  MembershipPanel* pMembership;
  QelConsole* qelCMembership;
  TextIoPage* textIo;

  // The machine's calls through the window.
  void MembershipDrive7Seg(int Position, uint8_t Value);
  void qelCMembership_WriteChar(uint8_t Ch);
  void Homebrew_VDU_Setup(int Mode) { ostrelScreen->Homebrew_VDU_Setup(Mode); }
  void HomeBrew_UpdateScreen() { ostrelScreen->HomeBrew_UpdateScreen(); }

 private:
  EmulationSession& session_;
};

}  // namespace tarn
