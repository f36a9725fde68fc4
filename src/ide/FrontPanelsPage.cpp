/*
 * Builds the page that shows the Ostrel's switch panel and VDU beside the Membership Card and the
 * text input and output, and wires the widgets to the headless panel and the session. A click on a
 * switch goes to OstrelPanel, whose update reaches OstrelFrontPanel, and that calls Shown to
 * repaint LEDs, switches, VDU and text page. The switches keep no state of their own: they ask the
 * panel for their bit at each paint. Output of the Membership Card comes in through the two
 * methods at the end, and its keys go out through the keypad array and the console.
 */
#include "ide/FrontPanelsPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ide/RegisterDisplayEmu2.h"

namespace tarn {

namespace {

constexpr TColor kLedRed = 0xFF0000, kLedBlack = 0x000000;

// The kind of a tag sits in bits 16..19; 4 means a push button, and the other kinds are drawn as
// toggle switches.
bool isButton(uint32_t tag) {
  return (tag & 0xF0000) == 0x40000;
}

QLabel* smallLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 0.8);
  l->setFont(f);
  l->setAlignment(Qt::AlignHCenter);
  return l;
}

}  // namespace

// ---- OstrelSwitch -----------------------------------------------------------

OstrelSwitch::OstrelSwitch(uint32_t Tag, QWidget* Parent) : QWidget(Parent), tag_(Tag) {
  // Without tracking, Qt reports moves only while a mouse button is held, and sweeping over the
  // switches with just Shift or Ctrl down would do nothing.
  setMouseTracking(true);
  setFixedSize(sizeHint());
}

void OstrelSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(3, 2, -3, -2);
  if (isButton(tag_)) {
    // A round push button in its collar.
    const double d = std::min(r.width(), r.height()) - 2;
    // The shorter side sets the diameter, so the button stays round and centred in any rectangle.
    const QRectF b(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawEllipse(b);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(b.adjusted(3, 3, -3, -3));
    return;
  }
  // A toggle switch: the slot, and the lever up when the bit is set.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(40, 40, 40));
  p.drawRoundedRect(r, 3, 3);
  // A switch without an IsOn callback is drawn as off.
  const bool on = IsOn && IsOn();
  const double h = r.height() / 2 - 2;
  // The lever fills the upper half of the slot when on and starts at the centre line when off.
  const QRectF lever(r.left() + 2, on ? r.top() + 2 : r.center().y(), r.width() - 4, h);
  p.setBrush(on ? QColor(235, 235, 235) : QColor(150, 150, 150));
  p.drawRoundedRect(lever, 2, 2);
}

void OstrelSwitch::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && Clicked) Clicked(tag_);
  // Repaints this switch even when the click led to no panel refresh, as happens in a session
  // without an Ostrel.
  update();
}

void OstrelSwitch::mouseMoveEvent(QMouseEvent* e) {
  // The modifiers are taken from the event, so they are those held at the moment of the move.
  if (Moved) Moved(tag_, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
}

// ---- OstrelPanelWidget ------------------------------------------------------

OstrelPanelWidget::OstrelPanelWidget(OstrelPanel& Panel, QWidget* Parent)
    : QGroupBox(Parent), panel_(Panel) {
  setObjectName("gbHomebrew");
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(1);
  auto wire = [this](OstrelSwitch* s) {
    s->Clicked = [this](uint32_t t) {
      panel_.DrawingPinClick(t);
      // The panel changes this caption only after its own refresh has run when READ or SET is
      // clicked, so the text is fetched once more here. The label is created further down, which
      // is fine because the lambda reads the member only at click time.
      lHomebrewWrite->setText(QString::fromStdString(panel_.lHomebrewWrite));
    };
    s->Moved = [this](uint32_t t, bool shift, bool ctrl) {
      panel_.Image44MouseMove(t, shift, ctrl);
    };
  };
  // Makes one bit's column: LED, switch and name from top to bottom. The LED and switch pointers
  // come in by reference, so the members passed by the caller are filled in here.
  auto addColumn = [&](int column, Led*& led, OstrelSwitch*& sw, uint32_t tag, const QString& name,
                       std::function<bool()> on) {
    led = new Led(this);
    led->setObjectName("sLED" + name);
    led->setColorOff(kLedBlack);
    led->setFixedSize(15, 15);
    sw = new OstrelSwitch(tag, this);
    sw->setObjectName("sw" + name);
    sw->IsOn = std::move(on);
    wire(sw);
    grid->addWidget(led, 0, column, Qt::AlignHCenter);
    grid->addWidget(sw, 1, column, Qt::AlignHCenter);
    grid->addWidget(smallLabel(name, this), 2, column);
  };
  // A15 at the left, D0 at the right, a gap between the two groups.
  for (int k = 15; k >= 0; --k) {
    // The mask serves both as the low part of the tag and as the test in the IsOn callback. For k
    // = 15 it is 0x8000, giving tag 0x28000 in column 0.
    const auto bit = static_cast<uint16_t>(1u << k);
    addColumn(15 - k, sLEDA[static_cast<std::size_t>(k)],
              addressSwitches[static_cast<std::size_t>(k)], 0x20000u | bit,
              QStringLiteral("A%1").arg(k),
              [this, bit] { return (panel_.HomeBrew_ADDR & bit) != 0; });
  }
  // Column 16 stays empty as the gap; D7 follows in column 17 and D0 ends in column 24.
  grid->setColumnMinimumWidth(16, 12);
  for (int k = 7; k >= 0; --k) {
    const auto bit = static_cast<uint8_t>(1u << k);
    addColumn(17 + 7 - k, sLEDD[static_cast<std::size_t>(k)],
              dataSwitches[static_cast<std::size_t>(k)], 0x10000u | bit,
              QStringLiteral("D%1").arg(k),
              [this, bit] { return (panel_.HomeBrew_DATA & bit) != 0; });
  }

  auto* controls = new QGridLayout;
  controls->setHorizontalSpacing(6);
  static constexpr struct {
    uint32_t Tag;
    const char* Caption;
    const char* Name;
  } kButtons[] = {{kOstrelReset, "RESET", "btnHomebrewReset"},
                  {kOstrelRun, "RUN", "btnHomebrewRun"},
                  {kOstrelRead, "READ", "btnHomebrewRead"},
                  {kOstrelSet, "SET", "btnHomebrewSet"},
                  {kOstrelWrite, nullptr, "btnHomebrewWrite"}};
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    auto* b = new OstrelSwitch(kButtons[i].Tag, this);
    b->setObjectName(kButtons[i].Name);
    wire(b);
    buttons_[i] = b;
    controls->addWidget(b, 0, static_cast<int>(i), Qt::AlignHCenter);
    // The null caption marks the write button, whose label changes between "INC ADDR" and "WRITE"
    // and is therefore kept in a member.
    QLabel* label = kButtons[i].Caption ? smallLabel(kButtons[i].Caption, this)
                                        : (lHomebrewWrite = smallLabel("INC ADDR", this));
    controls->addWidget(label, 1, static_cast<int>(i));
  }
  lHomebrewWrite->setObjectName("lHomebrewWrite");
  // Columns 0..4 hold the buttons and column 5 is a gap. The four status LEDs take columns 6..9,
  // and column 10 absorbs the spare width.
  controls->setColumnMinimumWidth(5, 30);
  // Pointers to the members let one loop create the LEDs and store each in its own field, in the
  // order of the names below.
  Led** status[] = {&jLED24, &jLED25, &jLED26, &jLED27};
  const char* statusNames[] = {"RUN", "READ", "SET", "HALT"};
  for (int i = 0; i < 4; ++i) {
    auto* led = new Led(this);
    led->setObjectName(QStringLiteral("jLED%1").arg(24 + i));
    led->setColorOn(kLedRed);
    led->setColorOff(kLedBlack);
    led->setFixedSize(15, 15);
    *status[i] = led;
    controls->addWidget(led, 0, 6 + i, Qt::AlignHCenter);
    controls->addWidget(smallLabel(statusNames[i], this), 1, 6 + i);
  }
  controls->setColumnStretch(10, 1);

  // Given its parent at once, this layout becomes the group box's own and takes in the two grids,
  // which were made without a parent.
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addLayout(controls);
}

OstrelSwitch* OstrelPanelWidget::button(uint32_t Tag) const {
  for (OstrelSwitch* b : buttons_)
    if (b && b->Tag() == Tag) return b;
  // A tag that belongs to no push button, such as that of an address or data switch, gives null.
  return nullptr;
}

// Brightness entries 0..15 go to A0..A15 and 16..23 to D0..D7, the order in which the bus counters
// are kept.
void OstrelPanelWidget::showPanel(const std::array<uint8_t, 24>& Brightness, bool Halt) {
  for (std::size_t k = 0; k < 16; ++k) sLEDA[k]->setBrightness(Brightness[k]);
  for (std::size_t k = 0; k < 8; ++k) sLEDD[k]->setBrightness(Brightness[16 + k]);
  // A repaint is enough, as each switch reads its bit from the panel again.
  for (OstrelSwitch* s : addressSwitches) s->update();
  for (OstrelSwitch* s : dataSwitches) s->update();
  jLED24->setStatus(panel_.RunLed);
  jLED25->setStatus(panel_.ReadLed);
  jLED26->setStatus(panel_.SetLed);
  jLED27->setStatus(Halt);
  // Halt comes from the machine, unlike the other three states, and is copied back so that the
  // panel's own field agrees with the LED.
  panel_.HaltLed = Halt;
  lHomebrewWrite->setText(QString::fromStdString(panel_.lHomebrewWrite));
}

// ---- OstrelVduView ----------------------------------------------------------

OstrelVduView::OstrelVduView(const OstrelFrontPanel& Screen, QWidget* Parent)
    : QFrame(Parent), screen_(Screen) {
  setObjectName("pHomebrewScreen");
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(2);
  // Promises Qt that paintEvent covers every pixel, so no background is cleared first; the black
  // fill there keeps that promise.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // The screen object must already exist at this point, since the size is read from its bitmap.
  fitBitmap();
}

void OstrelVduView::fitBitmap() {
  const PixelBuffer& b = screen_.VduBitmap();
  // Two pixels of frame on each side: a 640 x 400 bitmap needs a 644 x 404 widget. With no bitmap
  // yet only the frame's 4 x 4 remains.
  setFixedSize(std::max(b.width, 0) + 4, std::max(b.height, 0) + 4);
}

void OstrelVduView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const PixelBuffer& b = screen_.VduBitmap();
  if (b.width > 0 && b.height > 0) {
    // The image borrows the pixel buffer without copying it, so the buffer must not be resized
    // while it is in use. Rows are packed at 4 bytes a pixel, hence the explicit stride.
    const QImage image(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
                       b.width * 4, QImage::Format_RGB32);
    p.drawImage(QPoint(2, 2), image);
  }
  // The frame is painted last, over the black border left around the bitmap.
  QFrame::paintEvent(e);
}

// ---- FrontPanelsPage --------------------------------------------------------

FrontPanelsPage::FrontPanelsPage(EmulationSession& Session, QWidget* Parent)
    : QScrollArea(Parent), session_(Session) {
  setObjectName("FrontPanelsPage");
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(this);
  // Comes before the view, which keeps a reference to it, and before the callbacks set on it
  // below.
  ostrelScreen = std::make_unique<OstrelFrontPanel>(Session, ostrel);
  pHomebrewScreen = new OstrelVduView(*ostrelScreen, content);
  gbHomebrew = new OstrelPanelWidget(ostrel, content);
  sbHomebrewA = new QScrollBar(Qt::Horizontal, content);
  sbHomebrewA->setObjectName("sbHomebrewA");
  pEMU2Panel = new QFrame(content);
  pEMU2Panel->setObjectName("pEMU2Panel");
  gbRegDisplayEmu2 = new RegisterDisplayEmu2(pEMU2Panel);
  // The panel works directly on the machine's key array, so the session needs its Membership Card
  // when the page is built.
  pMembership = new MembershipPanel(MembershipKeypadOf(Session), content);
  pMembership->setObjectName("pMembership");
  qelCMembership = new QelConsole(content);
  qelCMembership->setObjectName("qelCMembership");
  qelCMembership->setMinimumSize(420, 120);
  QelConsoleModel& console = qelCMembership->model();
  console.setclNormalForeground(0x00FF00);
  console.setclNormalBackground(0x000000);
  qelCMembership->model().OnKey = [this](char16_t Key) {
    // Only the low byte of the character is sent: 0x0141 would arrive as 0x41.
    MembershipConsoleKeyPress(session_, static_cast<uint8_t>(Key & 0xFF));
  };
  textIo = new TextIoPage(content);
  textIo->setObjectName("TextIoPage");

  // Set once all the widgets it touches exist, because a refresh can come from the machine as well
  // as from a click.
  ostrelScreen->Shown = [this] {
    gbHomebrew->showPanel(ostrelScreen->Brightness, ostrelScreen->HaltLed);
    pHomebrewScreen->update();
    textIo->refresh();
  };
  // The view has a fixed size and would otherwise keep the old one after a change of mode.
  ostrelScreen->Resized = [this] { pHomebrewScreen->fitBitmap(); };
  // The Ostrel's bytes go to the text page, and its input is asked for there, so these callbacks
  // need the page's widgets alive whenever the machine uses them.
  ConnectOstrelTextIo(
      Session, [this](uint8_t b) { textIo->EmuOutputAdd(b); },
      [this] { return textIo->EmuInputAvailable(); }, [this] { return textIo->EmuInput(); });

  // The Ostrel at the left (VDU over its switch panel), the Membership Card
  // and the text I/O at the right.
  // The layouts keep the places the VDU set-up gives, whatever the mode's
  // screen size: the switch panel 8 pixels below the screen and the scroll
  // bar 8 below that; the register display 4 pixels right of the screen,
  // its panel reaching one pixel further left.
  auto* emu2 = new QHBoxLayout(pEMU2Panel);
  // This left margin of 1 and the spacing of 3 beside the screen add up to the 4 pixels.
  emu2->setContentsMargins(1, 0, 0, 0);
  emu2->addWidget(gbRegDisplayEmu2);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  top->addWidget(pHomebrewScreen, 0, Qt::AlignLeft | Qt::AlignTop);
  top->addSpacing(3);
  top->addWidget(pEMU2Panel, 0, Qt::AlignLeft | Qt::AlignTop);
  // Spare width goes to the right of the register display, so it stays next to the screen when the
  // window grows.
  top->addStretch(1);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addLayout(top);
  left->addSpacing(8);
  left->addWidget(gbHomebrew, 0, Qt::AlignLeft);
  left->addSpacing(8);
  left->addWidget(sbHomebrewA);
  // Spare height collects under the scroll bar instead of opening the fixed gaps above it.
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(pMembership, 0, Qt::AlignLeft);
  right->addWidget(qelCMembership);
  auto* io = new QGroupBox("Emulator I/O", content);
  auto* ioLayout = new QVBoxLayout(io);
  ioLayout->setContentsMargins(2, 2, 2, 2);
  ioLayout->addWidget(textIo);
  // The stretch of 1 gives the extra height to the text box rather than to the keypad or console.
  right->addWidget(io, 1);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(left);
  row->addLayout(right, 1);
  // Done after the layout is filled, as QScrollArea expects; from here on the area owns the
  // content widget.
  setWidget(content);
}

// The session goes before the window's widgets: nothing here reaches it
// once the page goes.
FrontPanelsPage::~FrontPanelsPage() = default;

void FrontPanelsPage::MembershipDrive7Seg(int Position, uint8_t Value) {
  // Both forms are passed because the position decides which one counts: segment bits for digits
  // 0..6, the raw value for the LED row at 7.
  pMembership->MembershipDrive7Seg(Position, Value, MembershipSegmentBitsOf(Value));
}

void FrontPanelsPage::qelCMembership_WriteChar(uint8_t Ch) {
  qelCMembership->model().WriteChar(Ch);
}

}  // namespace tarn
