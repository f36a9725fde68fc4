// The editor control under the offscreen platform: the pixels it paints,
// keys through the key map, the wheel, double clicks and the margin.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <fstream>
#include <sstream>

#include "QtTestSupport.h"
#include "editor/qt/QelEditor.h"

namespace tarn {
namespace {

// A TColor keeps red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// order: 0x000080 gives QColor(128, 0, 0), a dark red. DefaultSystemColor runs first, so the bytes
// are split from its result.
QColor rgb(TColor C) {
  C = DefaultSystemColor(C);
  return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

// AppFirst is a base and the editor a member, and C++ constructs bases before members. That order
// guarantees a QApplication exists when the widget is made; an editor moved to an earlier base
// would abort in Qt.
struct EditorFixture : ::testing::Test, AppFirst {
  // An editor window with some lines, shown and laid out.
  void open(const std::string& Text, int W = 480, int H = 320) {
    ed.resize(W, H);
    ed.LoadText(Text);
    ed.show();
    ed.activateWindow();
    ed.setFocus();
    // The tests read LMarg, FSizeX and the margin columns right after this call, so the layout is
    // worked out here instead of waiting for a paint event.
    ed.PrepareLayout();
    QApplication::processEvents();
  }
  // The pixel centre of text cell (Col, visible row Row from 1).
  QPoint cell(int Col, int Row) const {
    // Valid only after open(), since it reads the laid-out metrics. With LMarg 67 and FSizeX 8,
    // column 3 gives x = 67 + 16 + 4 = 87. Rows step by FCombinedSizeY, but the centre is taken
    // from the glyph height FSizeY.
    return QPoint(ed.View.LMarg + (Col - 1) * ed.View.FSizeX + ed.View.FSizeX / 2,
                  (Row - 1) * ed.View.FCombinedSizeY + ed.View.FSizeY / 2);
  }
  std::string line(int N) const { return ed.Doc.GetLineText(N); }
  TQelEditor ed;
};

TEST_F(EditorFixture, MarginLayoutOfTheDefaultColumns) {
  open("a\n");
  // With cells of 8 pixels: markers 0..13, line numbers 14..64, width 67.
  ed.FCharacterWidthOnScreen = 8;
  EXPECT_EQ(ed.LayoutMarginColumns(ed.View.FVisibleFields), 67);
  EXPECT_EQ(ed.View.MarginColumns[vfMarkers].rhs, 13);
  EXPECT_EQ(ed.Delx[vfMarkers], 12);
  EXPECT_EQ(ed.View.MarginColumns[vfLine].lhs, 14);
  EXPECT_EQ(ed.View.MarginColumns[vfLine].rhs, 64);
  EXPECT_EQ(ed.Delx[vfLine], 0);
  // Before any paint there is no layout at all.
  TQelEditor fresh;
  EXPECT_EQ(fresh.LayoutMarginColumns(fresh.View.FVisibleFields), 0);
}

TEST_F(EditorFixture, PaddingWidensEveryCell) {
  open("abc\n");
  const int glyph = ed.CharacterWidth;
  ed.SetPaddingXPerChar(2);
  // The layout is redone so that FSizeX holds the padded width before cell() uses it; the click
  // below then checks that hit testing uses that same width.
  ed.PrepareLayout();
  EXPECT_EQ(ed.FCharacterWidthOnScreen, glyph + 2);
  EXPECT_EQ(ed.View.FSizeX, glyph + 2);
  // A click in the third cell lands on column 3.
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, cell(3, 1));
  EXPECT_EQ(ed.Doc.FView.Column, 3);
}

TEST_F(EditorFixture, APressWhileZoomedOnlyUnzooms) {
  open("abcdef\nghijkl\n");
  ed.View.SetZoomed(true);
  ed.PrepareLayout();
  QTest::mousePress(&ed, Qt::LeftButton, Qt::NoModifier, cell(3, 2));
  EXPECT_FALSE(ed.View.bZoomed());
  EXPECT_EQ(ed.Doc.FCurr, 2);
  EXPECT_FALSE(ed.View.HasSelection());
  QTest::mouseRelease(&ed, Qt::LeftButton, Qt::NoModifier, cell(3, 2));
}

TEST_F(EditorFixture, SetTextFontKeepsTheSyntaxColours) {
  open("x\n");
  ed.View.TextFont.OvComment = {0x00FF00, true, false, false};
  TFixedFont f;
  f.Name = "DejaVu Sans Mono", f.Size = 14, f.Color = 0x000080;
  // The font passed in sets only name, size and colour, so the comment colour put into
  // View.TextFont above must survive the assignment.
  ed.SetTextFont(f);
  EXPECT_EQ(ed.FTextFont.Size, 14);
  EXPECT_EQ(ed.View.TextFont.Color, 0x000080u);
  EXPECT_EQ(ed.View.TextFont.OvComment.Color, 0x00FF00u);
  EXPECT_TRUE(ed.View.TextFont.OvComment.Bold);
  // A new editor's zoom font is half the text font's size.
  EXPECT_EQ(TQelEditor().FZoomFont.Size, 6);
}

TEST_F(EditorFixture, MarginAndSeparatorPixels) {
  open("  ld a,1\n  ret\n");
  const QImage img = ed.grab().toImage();
  const int lm = ed.View.LMarg, d = ed.Delx[vfMarkers];
  ASSERT_GT(lm, 0);
  ASSERT_GT(d, 0);
  const int y = ed.View.FSizeY / 2;
  // The two separators mirror each other: at the markers column the second line colour lies left
  // of the first, while at the margin's right edge it lies on the outside, at lm - 1.
  EXPECT_EQ(img.pixelColor(d - 1, y), rgb(ed.MarginLine2Color));
  EXPECT_EQ(img.pixelColor(d, y), rgb(ed.MarginLineColor));
  EXPECT_EQ(img.pixelColor(lm - 2, y), rgb(ed.MarginLineColor));
  EXPECT_EQ(img.pixelColor(lm - 1, y), rgb(ed.MarginLine2Color));
  EXPECT_EQ(img.pixelColor(1, y), rgb(ed.MarginColor));
  // Below the last line the margin gives way to the background.
  const int below = 3 * ed.View.FCombinedSizeY + 2;
  // The sample lies at the top of row 4, beyond the two lines of text.
  EXPECT_EQ(img.pixelColor(d, below), rgb(ed.View.FColor));
  EXPECT_EQ(img.pixelColor(lm - 1, below), rgb(ed.View.FColor));
  // The cursor line has its own background; the text area right of line 2's text the plain one.
  EXPECT_EQ(img.pixelColor(ed.EditArea.Right - 3, y), rgb(ed.View.FEditLineColor));
  EXPECT_EQ(img.pixelColor(ed.EditArea.Right - 3, ed.View.FSizeY + y), rgb(ed.View.FColor));
}

TEST_F(EditorFixture, SelectionPaintsToTheRowEnd) {
  open("abcdefgh\nxy\nabcdefgh\n");
  ed.View.SetSelect(5, 1, 2, 3);
  ed.View.UpdateView();
  const QImage img = ed.grab().toImage();
  const QColor sel = rgb(ed.FTextFont.SelBkGnd);
  const int y2 = ed.View.FSizeY + ed.View.FSizeY / 2;
  EXPECT_EQ(img.pixelColor(ed.EditArea.Right - 3, y2), sel);
  EXPECT_EQ(img.pixelColor(cell(1, 1).x() - 2, ed.View.FSizeY / 2 + 3) == sel, false);
}

TEST_F(EditorFixture, TypingThenUndoAndTab) {
  QWidget other;
  auto* lay = new QVBoxLayout(&other);
  auto* edit = new QLineEdit;
  lay->addWidget(edit);
  open("\n");
  QTest::keyClicks(&ed, "ld a");
  EXPECT_EQ(line(1), "ld a");
  // A run of typing is one step back.
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(line(1), "");
  QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(line(1), "ld a");
  // Tab stays in the editor: the cursor goes to the next tab stop, and
  // Backtab takes the blanks right of the cursor away again.
  ed.View.MoveToXY(1, 1);
  QTest::keyClick(&ed, Qt::Key_Tab);
  EXPECT_EQ(ed.View.FView().Column, 9);
  // No focus widget at all is accepted too, as the platform may not activate the window. What
  // fails is focus having moved to another widget.
  EXPECT_TRUE(ed.hasFocus() || !QApplication::focusWidget());
  // Backtab removes blanks to the right of the cursor, so the cursor must return to column 1, in
  // front of what Tab put in.
  ed.View.MoveToXY(1, 1);
  QTest::keyClick(&ed, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(line(1), "ld a");
  EXPECT_EQ(ed.View.FView().Column, 1);
  QTest::keyClick(&ed, Qt::Key_Return);
  EXPECT_EQ(ed.Doc.FnLines(), 2);
}

TEST_F(EditorFixture, AMenuShortcutStillWorksOverTheEditor) {
  open("\n");
  int fired = 0;
  QAction save("Save", &ed);
  save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save.setShortcutContext(Qt::WindowShortcut);
  // Qt finds a shortcut only through a widget its action belongs to, so the action is added to the
  // editor. The empty line checked at the end shows that the key was not typed as well.
  ed.addAction(&save);
  QObject::connect(&save, &QAction::triggered, [&] { ++fired; });
  QTest::keyClick(&ed, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(line(1), "");
}

TEST_F(EditorFixture, WheelNotchesScrollWithoutMovingTheCursor) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\n";
  open(text);
  ed.WheelScrollLines = 3;
  const QPoint at = cell(3, 2);
  auto wheel = [&](int Delta) {
    QWheelEvent e(at, ed.mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&ed, &e);
  };
  // Deltas add up in MouseDelta until they make a notch of 120. Two steps of -40 move nothing; the
  // third completes -120, scrolls three lines from 1 to 4 and leaves a remainder of 0.
  wheel(-40);
  wheel(-40);
  EXPECT_EQ(ed.View.FView().VTop, 1);
  wheel(-40);
  EXPECT_EQ(ed.View.FView().VTop, 4);
  EXPECT_EQ(ed.MouseDelta, 0);
  EXPECT_EQ(ed.Doc.FCurr, 1);
  wheel(240);
  EXPECT_EQ(ed.View.FView().VTop, 1);
  // Paging by pages: half of the shown rows per notch.
  ed.WheelScrollLines = 0;
  wheel(-120);
  // With 19 rows shown, 9.5001 rounds to 10 and the top line becomes 11.
  EXPECT_EQ(ed.View.FView().VTop, 1 + static_cast<int>(std::lround(ed.View.CountY * 0.5 + 0.0001)));
}

TEST_F(EditorFixture, TheScrollBarsMoveTheViewNotTheCursor) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  open(text);
  ed.grab();
  EXPECT_EQ(ed.VSB->Max(), 100);
  EXPECT_EQ(ed.VSB->PageSize(), ed.View.CountY - 1);
  // Parts() holds the rectangles of the last Layout call, so they are worked out for the current
  // position before index 4, the down button, is read.
  ed.VSB->Layout(ed.VSB->Position());
  const QPoint down = ed.VSB->Parts()[4].q().center();
  QTest::mouseClick(ed.VSB, Qt::LeftButton, Qt::NoModifier, down);
  EXPECT_EQ(ed.View.FView().VTop, 2);
  EXPECT_EQ(ed.Doc.FCurr, 1);
  // The scroll handlers take the position by reference, so a variable is needed rather than a
  // literal.
  int pos = 1;
  ed.VScrollEvent(scPosition, pos);
  EXPECT_EQ(ed.View.FView().VTop, 1);
  pos = 5;
  ed.HScrollEvent(scTrack, pos);
  EXPECT_EQ(ed.View.FView().Left, 5);
  EXPECT_EQ(ed.Doc.FView.Column, 1);
}

TEST_F(EditorFixture, DoubleClicksWidenWordLineBlock) {
  open("first line\nld hl,value\n  inc hl\n\nafter\n");
  const QPoint at = cell(5, 2);
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  // A reference, so the checks after each later double click read the current selection.
  const TUndoViewRec& v = ed.Doc.FView;
  EXPECT_EQ(ed.AutoMode, 0);
  EXPECT_EQ(v.SelY1, 2);
  EXPECT_EQ(v.SelY2, 2);
  EXPECT_GT(v.SelX1, 1);
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(ed.AutoMode, 1);
  EXPECT_EQ(v.SelX1, 1);
  EXPECT_EQ(v.SelY1, 2);
  EXPECT_EQ(v.SelY2, 2);
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(&ed, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(ed.AutoMode, 2);
  EXPECT_EQ(v.SelY1, 1);
  EXPECT_EQ(v.SelY2, 3);
  // The press after a double click is a press of its own.
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, cell(2, 5));
  EXPECT_EQ(ed.Doc.FCurr, 5);
  EXPECT_FALSE(ed.View.HasSelection());
}

TEST_F(EditorFixture, ClicksInTheErrorAndMarkerColumns) {
  // Set before open() so that the layout made there includes the error column, whose left edge is
  // read below.
  ed.View.FVisibleFields |= FieldBit(vfError);
  open("a\nb\nc\n");
  ed.View.SetErrorStr(2, "Wsuspicious");
  ed.View.SetErrorStr(3, "Ebroken");
  const int ex = ed.View.MarginColumns[vfError].lhs + 2;
  auto rowY = [&](int R) { return (R - 1) * ed.View.FCombinedSizeY + 2; };
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(ex, rowY(2)));
  EXPECT_EQ(ed.Doc.LineRec(2).ErrorMsgIgnore, "Wsuspicious");
  ed.grab();  // an ignored message paints "I" and no text
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(ex, rowY(2)));
  EXPECT_EQ(ed.Doc.LineRec(2).ErrorMsgIgnore, "");
  EXPECT_EQ(ed.Doc.LineRec(2).ErrorMsg, "Wsuspicious");
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(ex, rowY(3)));
  EXPECT_EQ(ed.Doc.LineRec(3).ErrorMsg, "");
  EXPECT_EQ(ed.Doc.FCurr, 3);
  EXPECT_FALSE(ed.View.HasSelection());
  // The markers column toggles the general marker.
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowY(1)));
  EXPECT_EQ(ed.Doc.LineRec(1).Mark, 255);
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowY(1)));
  EXPECT_EQ(ed.Doc.LineRec(1).Mark, 0);
}

TEST_F(EditorFixture, DragInTheTextSelects) {
  open("abcdefgh\nijklmnop\n");
  QTest::mousePress(&ed, Qt::LeftButton, Qt::NoModifier, cell(2, 1));
  DragTo(ed, cell(4, 2));
  QTest::mouseRelease(&ed, Qt::LeftButton, Qt::NoModifier, cell(4, 2));
  EXPECT_TRUE(ed.View.HasSelection());
  EXPECT_EQ(ed.Doc.FCurr, 2);
  EXPECT_EQ(ed.Doc.FView.Column, 4);
}

// A look at the editor with a real source: written next to the build for
// whoever wants to see it.
TEST_F(EditorFixture, GrabOfARealSource) {
  std::ifstream in(std::string(TARN_SOURCE_DIR) + "/examples/hello.asm");
  if (!in) GTEST_SKIP() << "no example source";
  std::stringstream ss;
  ss << in.rdbuf();
  ed.View.FVisibleFields |= FieldBit(vfError);
  // Installed before the text is loaded. SPosn counts from 1, hence the index SPosn - 1. Both
  // assignments belong to the if through the comma operator, so Size and Code stay untouched for
  // other characters.
  ed.Doc.Tokenizer.OnSymbolSearch = [](std::string_view S, int SPosn, int, int, int& Size,
                                       uint32_t& Code) {
    if (S[SPosn - 1] == ';') Size = 1, Code = uint32_t{scLineComment} << 20 | kSymbolShownAsComment;
  };
  open(ss.str(), 640, 400);
  ed.View.SetErrorStr(3, "Wjust a warning");
  ed.View.SetErrorStr(9, "Ethis line is wrong");
  ed.View.TextFont.OvComment = {0x008000, false, false, false};
  ed.View.TextFont.OvConstant = {0x800000, true, false, false};
  ed.View.FEditOptions |= eoShowCollapsed;
  ed.OverlayX = 300, ed.OverlayY = 150;
  ed.View.SetOverlayStr("hover\rtext");
  ed.View.SetSelect(3, 2, 6, 4);
  ed.View.UpdateView();
  const QImage img = ed.grab().toImage();
  // The one check on the picture; messages, overlay and selection are merely exercised by painting
  // them. The file name is relative, so the image lands in the working directory.
  EXPECT_FALSE(img.isNull());
  img.save("editor_grab.png");
}

}  // namespace
}  // namespace tarn
