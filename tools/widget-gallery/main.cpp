// The program's own widgets side by side in their states, for looking at
// them: run it under a display, or give --png FILE to write the gallery (and
// FILE-memory.png with a memory window) and quit.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <string>

#include "ide/Led.h"
#include "ide/MemoryForm.h"
#include "ide/QelConsole.h"
#include "ide/QelDigit.h"
#include "ide/QelHexPanel.h"

namespace tarn {
namespace {

// The layout makes w a child of the returned box, so the caller hands it over and must not delete
// it. The trailing stretch takes up spare height, which keeps the label and widget together at the
// top when a neighbour makes the grid row taller.
QWidget* titled(const char* title, QWidget* w) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(4, 4, 4, 4);
  v->addWidget(new QLabel(QString::fromUtf8(title)));
  v->addWidget(w);
  v->addStretch();
  return box;
}

QelConsole* normalConsole() {
  auto* c = new QelConsole;
  QelConsoleModel& m = c->model();
  m.setcWidth(40);
  m.setcHeight(8);
  m.Write(u"A>DIR\r\nA: HELLO    COM : STAT     COM\r\nA>");
  m.WriteString(0, 5, u" highlighted ",
                MakeAttr(m.clHighlightForeground(), m.clHighlightBackground()));
  m.WriteString(14, 5, u"red on yellow", MakeAttr(0xFF0000, 0xFFFF00));
  // The last line written is a bare "A>", two characters on the third line, so (2, 2) counted from
  // zero is the cell just after that prompt.
  m.GotoXY(2, 2);
  return c;
}

QelConsole* kayproConsole() {
  auto* c = new QelConsole;
  QelConsoleModel& m = c->model();
  m.bSupportEscapes = true;
  m.setclHighlightBackground(0x000080);
  m.setclHighlightForeground(0xFFFF00);
  m.setcWidth(40);
  m.setcHeight(6);
  // The literal is cut after some hex escapes because \x takes in every hex digit that follows:
  // unsplit, \x1bB0 and \x2aa would each be read as one oversized character. The position bytes
  // are the coordinates plus 0x20, so 0x23 and 0x2A give 3 and 10.
  for (unsigned char b : std::string("KAYPRO \x1b"
                                     "B0\x1b"
                                     "B1 reverse \x1b"
                                     "C0\x1b"
                                     "C1 normal\r\n"
                                     "\x1b=\x23\x2a"
                                     "at row 3, column 10"))
    m.WriteChar(b);
  return c;
}

QelConsole* vt52Console() {
  auto* c = new QelConsole;
  QelConsoleModel& m = c->model();
  m.setStyle(sVT52);
  m.setcWidth(40);
  m.setcHeight(6);
  // ESC [ turns on the VT52's hold-screen mode before any text arrives. Seven lines then go to a
  // screen six high, so the last one needs a scroll.
  for (unsigned char b :
       std::string("\x1b[line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n"
                   "line 7 (held)"))
    m.WriteChar(b);
  return c;
}

QelHexPanel* hexPanel(bool addr, bool text) {
  auto* h = new QelHexPanel;
  h->setFixedSize(560, 120);
  QelHexPanelModel& m = h->model();
  m.setbShowAddr(addr);
  m.setbShowText(text);
  m.setDataStartAddr(0x5CF0);
  // Bytes of a string, and ages from just written to old.
  m.DataProvider = [](uint32_t a, uint32_t n, QelHexPanelModel::Data* out) {
    static const char kText[] = "tarn z80 grumpy assembler - hex panel gallery. ";
    // Text follows the address, while the flipped high bit and the age follow the offset within
    // the request. A request at 0x5CF0 starts at index 23792 % 47 = 10, an 'r' (0x72), stored as
    // 0xF2 with age 0. Ages rise by 4 and stay at 255 from offset 64.
    for (uint32_t i = 0; i < n; ++i)
      out[i] = {static_cast<uint8_t>(kText[(a + i) % (sizeof kText - 1)] ^ (i % 7 == 0 ? 0x80 : 0)),
                static_cast<uint8_t>(std::min<uint32_t>(255, i * 4))};
  };
  return h;
}

QWidget* digits() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  static const uint8_t kShapes[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0xED, 0x80};
  for (uint8_t v : kShapes) {
    auto* d = new QelDigit;
    d->setFixedSize(61, 103);
    d->setColor(0x000000);
    d->setOffColor(0x400000);
    d->setOnColor(0xFF0000);
    d->setSegmentSize(8);
    d->setValue(v);
    h->addWidget(d);
  }
  // No colours or segment size are set here, so this one shows the widget's defaults in a wide,
  // low box.
  auto* plain = new QelDigit;
  plain->setFixedSize(92, 34);
  plain->setValue(0x49);
  h->addWidget(plain);
  return w;
}

QWidget* leds() {
  auto* w = new QWidget;
  auto* g = new QGridLayout(w);
  const char* names[] = {"Register", "Memory", "moDify", "Output", "Monitor", "Run", "Beep"};
  for (int i = 0; i < 7; ++i) {
    auto* led = new Led;
    led->setFixedSize(20, 20);
    led->setColorOff(0x000000);
    if (i < 2) led->setColorOn(0xFFFF00);
    if (i == 2 || i == 3) led->setColorOn(0xFF0000);
    // Even positions are lit, so both yellow and red appear once on and once off; the last three
    // keep the default on colour.
    led->setStatus(i % 2 == 0);
    g->addWidget(led, 0, i, Qt::AlignHCenter);
    g->addWidget(new QLabel(names[i]), 1, i, Qt::AlignHCenter);
  }
  for (int k = 0; k < 16; ++k) {
    auto* led = new Led;
    led->setFixedSize(15, 15);
    // The steps come out as exact multiples of 17, from 0 at k = 0 to 255 at k = 15.
    led->setBrightness(static_cast<uint8_t>(std::lround(255.0 * k / 15)));
    g->addWidget(led, 2, k, Qt::AlignHCenter);
  }
  auto* off = new Led;
  off->setFixedSize(15, 15);
  g->addWidget(off, 3, 0, Qt::AlignHCenter);
  return w;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  using namespace tarn;
  // It must exist before any widget is made. It also strips Qt's own options, such as -platform,
  // from argc and argv, so the argument count tested below leaves them out.
  QApplication app(argc, argv);
  QWidget gallery;
  gallery.setWindowTitle(QStringLiteral("tarn widget gallery"));
  auto* grid = new QGridLayout(&gallery);
  QelConsole* focused = normalConsole();
  grid->addWidget(titled("Console, plain codes (focused: caret)", focused), 0, 0);
  grid->addWidget(titled("Console, KAYPRO escapes", kayproConsole()), 0, 1);
  grid->addWidget(titled("Console, VT52 screen held", vt52Console()), 1, 0);
  grid->addWidget(titled("Hex panel, address and text", hexPanel(true, true)), 1, 1);
  grid->addWidget(titled("Hex panel, bytes only", hexPanel(false, false)), 2, 1);
  grid->addWidget(titled("Seven-segment digits", digits()), 2, 0);
  grid->addWidget(titled("LEDs: on/off and bus brightness", leds()), 3, 0, 1, 2);

  MemoryForm memory;
  memory.setWindowTitle(QStringLiteral("Memory"));
  memory.SetStartAndDataBytesPerLine(0x8000, 16, true, true);

  if (argc == 3 && std::strcmp(argv[1], "--png") == 0) {
    gallery.show();
    memory.show();
    gallery.activateWindow();
    focused->setFocus();
    // Handles the pending show, focus and paint events, since no event loop runs on this path
    // before the grabs.
    app.processEvents();
    const std::string out = argv[2];
    bool ok = gallery.grab().save(QString::fromStdString(out));
    std::string mem = out;
    // The suffix goes in before the last four characters: "out.png" has 7, so it lands at 3 and
    // gives "out-memory.png". A name shorter than four gets it at the end.
    mem.insert(mem.size() - (mem.size() >= 4 ? 4 : 0), "-memory");
    // The save stands left of && so that it is tried even when the first image failed; either
    // failure makes the exit code 1.
    ok = memory.grab().save(QString::fromStdString(mem)) && ok;
    return ok ? 0 : 1;
  }
  gallery.show();
  memory.show();
  return app.exec();
}
