/*
 * Paints the custom widgets into images and checks colours at chosen pixels or counts them over a
 * rectangle. The tests set up a widget or its model, grab it without showing a window, and compare
 * with the RGB values that were set. Rectangles are worked out from the widget's own cell size
 * where it has one, so the checks do not depend on the font of the machine. The console's key
 * codes and font fitting are tested as well.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <random>

#include "ide/Led.h"
#include "ide/MemoryForm.h"
#include "ide/QelConsole.h"
#include "ide/QelDigit.h"
#include "ide/QelHexPanel.h"

namespace tarn {
namespace {

// One application for the whole test program, made on first use and never
// destroyed: Qt's own exit-time clean-up must not run after it is gone.
void app() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// grab() paints the widget even while it is hidden. The fixed format gives pixel() an opaque alpha
// byte, which the callers mask off before comparing.
QImage render(QWidget& w) {
  app();
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of a rectangle have the colour.
int countColour(const QImage& img, const QRect& r, QRgb c) {
  // QRect's right() and bottom() are the last pixels inside, hence the <= in both loops. The
  // rectangle must lie within the image, since pixel() has no valid answer outside it.
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) ++n;
  return n;
}

TEST(WidgetPaint, ConsoleCellsShowTheirColours) {
  app();
  QelConsole con;
  con.model().setcWidth(10);
  con.model().setcHeight(3);
  EXPECT_EQ(con.width(), 10 * con.CW());
  EXPECT_EQ(con.height(), 3 * con.CH());
  con.model().WriteString(2, 1, u"WW", MakeAttr(0xFF0000, 0xFFFF00));
  const QImage img = render(con);
  // The first W went to column 2 of row 1, so its cell starts two widths across and one height
  // down. The limits are loose because the glyph's share of the cell and its blended edges vary
  // with the font.
  const QRect cell(2 * con.CW(), con.CH(), con.CW(), con.CH());
  EXPECT_GT(countColour(img, cell, 0xFFFF00), cell.width() * cell.height() / 3);
  EXPECT_GT(countColour(img, cell, 0xFF0000), 3);  // the glyph
  const QRect blank(0, 0, con.CW(), con.CH());
  EXPECT_EQ(countColour(img, blank, qColorOf(clBtnFace).rgb()), blank.width() * blank.height());
}

TEST(WidgetPaint, ConsoleTakesRandomBytesInEveryStyle) {
  app();
  // A fixed seed repeats the same bytes on every run. They include control codes, so the size is
  // compared with the model's grid as it stands after the writing.
  std::mt19937 rng(77);
  for (int style = sNormal; style <= sVT100; ++style)
    for (bool escapes : {false, true}) {
      QelConsole con;
      con.model().setStyle(static_cast<TStyle>(style));
      con.model().bSupportEscapes = escapes;
      for (int i = 0; i < 20000; ++i) con.model().WriteChar(static_cast<char16_t>(rng() & 0xFF));
      const QImage img = render(con);
      EXPECT_EQ(img.width(), con.model().cWidth() * con.CW());
      EXPECT_EQ(img.height(), con.model().cHeight() * con.CH());
    }
}

TEST(WidgetPaint, ConsoleKeyEventsSendOneCodeEach) {
  app();
  QelConsole con;
  std::u16string codes;
  con.model().OnKey = [&](char16_t c) { codes += c; };
  auto press = [&](int key, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&con, &e);
  };
  press(Qt::Key_Backspace, QStringLiteral("\b"));
  press(Qt::Key_Delete, QString(QChar(0x7f)));
  press(Qt::Key_Left, QString());
  press(Qt::Key_F2, QString());
  press(Qt::Key_Return, QStringLiteral("\r"));
  press(Qt::Key_X, QStringLiteral("x"));
  // Delete arrives with the text 0x7F but sends 0x0F, so the key decides before the text does.
  // Left and F2 have no text and still send a code, while x goes through as its text.
  EXPECT_EQ(codes, u"\x08\x0f\x03\x81\rx");
}

TEST(WidgetPaint, ConsoleBestFitKeepsTheGrid) {
  app();
  QelConsole con;
  con.model().setcWidth(40);
  con.model().setcHeight(10);
  int w = 400, h = 300;
  const int size = con.SuggestFitTo(w, h);
  ASSERT_GT(size, 0);
  EXPECT_LE(w, 400);
  EXPECT_LE(h, 300);
  int bw = 400, bh = 300, lines = 0;
  // lines comes back as the number of rows chosen, so the grid's height may change here while the
  // widget stays a whole number of rows high.
  con.ChangeToBestFit(bw, bh, lines);
  EXPECT_EQ(con.model().cHeight(), lines);
  EXPECT_EQ(con.width(), bw);
  EXPECT_EQ(con.height(), lines * con.CH());
  // A result of 0 means that no font size fits the space.
  int tiny = 1, th = 1, tl = 0;
  EXPECT_EQ(con.SuggestBestFitTo(tiny, th, tl), 0);
}

TEST(WidgetPaint, HexPanelShowsNewAndOldDataColours) {
  app();
  QelHexPanel panel;
  panel.resize(400, 100);
  QelHexPanelModel& m = panel.model();
  m.setDataBytesPerLine(8);
  m.setColNewDataBack(0x00FF00);
  m.setColDataBack(0x0000FF);
  // The second field is the age of the byte: 0 paints the new-data background and 255 the old one.
  // The index starts again at each call, so the first byte of any requested range is new.
  m.DataProvider = [](uint32_t, uint32_t n, QelHexPanelModel::Data* out) {
    for (uint32_t i = 0; i < n; ++i) out[i] = {0x20, static_cast<uint8_t>(i == 0 ? 0 : 255)};
  };
  const QImage img = render(panel);
  const int cw = m.CW(), ch = m.CH();
  // A byte takes three character cells on the line, so the second one starts at 3 * cw.
  const QRect newByte(0, 0, 3 * cw, ch), oldByte(3 * cw, 0, 3 * cw, ch);
  EXPECT_GT(countColour(img, newByte, 0x00FF00), newByte.width() * newByte.height() / 2);
  EXPECT_GT(countColour(img, oldByte, 0x0000FF), oldByte.width() * oldByte.height() / 2);
  // The strip right of the rows has the old-data background.
  const int drawn = cw * m.NumberOfChars();
  // With no strip left over, the rectangle below would be empty and the count would prove nothing.
  ASSERT_LT(drawn, panel.width());
  EXPECT_EQ(countColour(img, QRect(drawn, 0, panel.width() - drawn, 10), 0x0000FF),
            (panel.width() - drawn) * 10);
}

TEST(WidgetPaint, MemoryFormFitsItsPanel) {
  app();
  MemoryForm form;
  form.SetStartAndDataBytesPerLine(0x8000, 16, true, true);
  const QImage img = render(form);
  EXPECT_EQ(img.width(), 820);
  const QelHexPanelModel& m = form.qelHC1()->model();
  // The row of characters must not run over the form's 820 pixels, yet must fill a good part of
  // them.
  EXPECT_LE(m.NumberOfChars() * m.CW(), 820);
  EXPECT_GT(m.NumberOfChars() * m.CW(), 600);
  // The address column in aqua on dark blue.
  EXPECT_GT(countColour(img, QRect(0, 0, 5 * m.CW(), m.CH()), 0x000030), 10);
  EXPECT_GT(countColour(img, QRect(0, 0, 5 * m.CW(), m.CH()), 0x00FFFF), 5);
}

TEST(WidgetPaint, DigitLightsItsSegments) {
  app();
  QelDigit d;
  // The probe points below hold for this size and segment width; change them together.
  d.setFixedSize(61, 103);
  d.setSegmentSize(8);
  d.setOnColor(0xFF0000);
  d.setOffColor(0x000040);
  // The value is a mask of segments, not a digit: bit 0 is the top bar.
  d.setValue(0x01);
  const QImage img = render(d);
  EXPECT_EQ(img.pixel(25, 5) & 0xFFFFFF, 0xFF0000u);   // top bar lit
  EXPECT_EQ(img.pixel(25, 50) & 0xFFFFFF, 0x000040u);  // middle bar dark
  EXPECT_EQ(img.pixel(25, 30) & 0xFFFFFF, 0x000000u);  // background
  EXPECT_EQ(d.model().fOldValue, 0x01);
}

TEST(WidgetPaint, LedShowsItsState) {
  app();
  Led led;
  led.resize(15, 15);
  led.setColorOn(0xFFFF00);
  led.setColorOff(0x000000);
  EXPECT_EQ(render(led).pixel(7, 10) & 0xFFFFFF, 0x000000u);
  led.setStatus(true);
  EXPECT_EQ(render(led).pixel(7, 10) & 0xFFFFFF, 0xFFFF00u);
  led.setBrightness(128);
  // Brightness does not scale the channels alike: at 128 the red 0xFF falls to 0x40 but the green
  // 0xFF to 0x80.
  EXPECT_EQ(render(led).pixel(7, 10) & 0xFFFFFF, 0x408000u);
}

}  // namespace
}  // namespace tarn
