// The information windows only show and hide; the about window's picture
// widens and narrows it. Also the spaced copy of an editor's selection.
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "ide/InfoWindows.h"
#include "ide/MainWindowTestSupport.h"
#include "ide/TextExports.h"

namespace tarn {
namespace {

using InfoWindowsTest = MainWindowFixture;

// Pressing the history button swaps the windows: the history opens and the about window hides
// itself.
TEST_F(InfoWindowsTest, AboutHistoryAndLicenceShowAndHide) {
  TAboutForm& about = *window->AboutForm;
  THistoryForm& history = *window->HistoryForm;
  EXPECT_FALSE(about.isVisible());
  window->About1Click();
  EXPECT_TRUE(about.isVisible());
  about.btnHistoryClick();
  EXPECT_TRUE(history.isVisible());
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(history.Memo1->toPlainText().split('\n').front().toStdString(),
            "Tarn-ish Z80 cross assembler");
  history.btnCloseClick();
  EXPECT_FALSE(history.isVisible());

  // The width is read before the first double-click because each one changes it, first to 650 and
  // then to 333. The starting width is merely bounded below 401, so the test does not require it
  // to equal 333.
  const int narrow = about.width();
  about.Image1DblClick();
  EXPECT_EQ(about.width(), 650);
  about.Image1DblClick();
  EXPECT_EQ(about.width(), 333);
  EXPECT_LT(narrow, 401);

  TLicenseForm& licence = *window->LicenseForm;
  licence.show();
  // A text edit receives mouse input through its viewport, so the press is sent there. sendEvent
  // delivers it synchronously, and the form is already hidden when the next line looks.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(licence.LicenseMemo->viewport(), &press);
  EXPECT_FALSE(licence.isVisible());
}

TEST_F(InfoWindowsTest, CopyAsSpacedTextPutsTheSpacedSelectionOnTheClipboard) {
  QClipboard* clip = QGuiApplication::clipboard();
  if (!clip) GTEST_SKIP() << "no clipboard";
  editor(0).Files.LoadTextStrings({"Start   ld a,1", "  ret"});
  editor(0).View.SelectAll();
  CopyAsSpacedText(&editor(0));
  EXPECT_EQ(clip->text().toStdString(), SpacedText("Start   ld a,1\r\n  ret"));
  // The three bytes are the UTF-8 form of U+200B, a zero-width space. The three spaces after Start
  // become one plain space followed by that character.
  EXPECT_NE(clip->text().toStdString().find("Start \xE2\x80\x8Bld"), std::string::npos);
  // Without an active editor nothing happens.
  clip->setText("kept");
  CopyAsSpacedText(nullptr);
  EXPECT_EQ(clip->text().toStdString(), "kept");
}

}  // namespace
}  // namespace tarn
