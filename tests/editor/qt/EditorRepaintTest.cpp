// What the editor repaints after a change, the host's mouse events in
// place of the editor's own processing, and the change notifications of
// the font settings and their syntax colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>
#include <string>

#include "QtTestSupport.h"
#include "editor/qt/QelEditor.h"

namespace tarn {
namespace {

// An editor that keeps the regions it was asked to paint.
struct RecordingEditor : TQelEditor {
  QRegion painted;
  int paints = 0;
  void paintEvent(QPaintEvent* E) override {
    painted += E->region();
    ++paints;
    TQelEditor::paintEvent(E);
  }
};

struct RepaintFixture : ::testing::Test, AppFirst {
  void SetUp() override {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += " ld a," + std::to_string(i) + " ; line\n";
    ed.resize(480, 320);
    ed.LoadText(text);
    ed.show();
    ed.activateWindow();
    ed.setFocus();
    settle();
  }
  // Runs the event loop until nothing is left to paint, then forgets what
  // was painted.
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ed.painted = QRegion();
    ed.paints = 0;
  }
  void flush() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The band of shown rows First..Last (from 1) across the whole control.
  QRect rows(int First, int Last) const {
    const int h = ed.View.FCombinedSizeY;
    return QRect(0, (First - 1) * h, ed.width() - ed.VSBSize, (Last - First + 1) * h);
  }
  // What a repaint of the whole control paints (the scroll bars are
  // children and paint themselves).
  QRegion whole() {
    settle();
    ed.update();
    flush();
    const QRegion r = ed.painted;
    settle();
    return r;
  }
  QPoint cell(int Col, int Row) const {
    return QPoint(ed.View.LMarg + (Col - 1) * ed.View.FSizeX + ed.View.FSizeX / 2,
                  (Row - 1) * ed.View.FCombinedSizeY + ed.View.FSizeY / 2);
  }
  RecordingEditor ed;
};

TEST_F(RepaintFixture, ChangesRepaintOnlyTheirRows) {
  ASSERT_TRUE(ed.View.HadPaintMessageF);
  ASSERT_GT(ed.View.CountY, 10);
  // Typing repaints the cursor's row.
  QTest::keyClick(&ed, 'x');
  flush();
  EXPECT_EQ(ed.Doc.GetLineText(1).substr(0, 2), "x ");
  EXPECT_TRUE(rows(1, 1).contains(ed.painted.boundingRect())) << ed.painted.boundingRect().y();
  EXPECT_GT(ed.paints, 0);
  // Moving down repaints the row left (its background) and the row reached.
  settle();
  QTest::keyClick(&ed, Qt::Key_Down);
  flush();
  EXPECT_TRUE(ed.painted.boundingRect().contains(rows(1, 2).adjusted(0, 1, 0, -1)));
  EXPECT_TRUE(rows(1, 2).contains(ed.painted.boundingRect()));
  // Moving along the line repaints only around the caret.
  settle();
  QTest::keyClick(&ed, Qt::Key_Right);
  flush();
  EXPECT_LE(ed.painted.boundingRect().height(), ed.View.FCombinedSizeY);
  EXPECT_LT(ed.painted.boundingRect().width(), ed.width() / 4);
  // A message set by the host on line 6 and a view repaint request: row 6.
  settle();
  ed.Doc.LineRec(6).ErrorMsg = "Ebad operand";
  ed.View.Repaint();
  flush();
  EXPECT_EQ(ed.painted.boundingRect(), rows(6, 6));
  // Nothing changed: nothing painted.
  settle();
  ed.View.Repaint();
  flush();
  EXPECT_EQ(ed.paints, 0);
}

TEST_F(RepaintFixture, ScrollingAndColoursRepaintEverything) {
  const QRegion all = whole();
  ed.View.FColor = 0x00E0FFFF;
  ed.View.Repaint();
  flush();
  EXPECT_EQ(ed.painted, all);
  settle();
  // A wheel notch moves the first shown line.
  QWheelEvent w(QPointF(cell(3, 3)), QPointF(ed.mapToGlobal(cell(3, 3))), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&ed, &w);
  flush();
  EXPECT_GT(ed.View.FPage, 1);
  EXPECT_TRUE(ed.painted.contains(QRect(0, 0, ed.width() - ed.VSBSize, ed.height() - ed.HSBSize)));
  // Deleting a line pulls the rows below up: they repaint to the bottom.
  settle();
  QTest::keyClick(&ed, Qt::Key_Y, Qt::ControlModifier);
  flush();
  const int cursorRow = ed.View.FView().VRow - ed.View.FView().VTop + 1;
  EXPECT_TRUE(
      ed.painted.contains(QRect(0, rows(cursorRow, cursorRow).top(), ed.width(),
                                ed.height() - ed.HSBSize - rows(cursorRow, cursorRow).top())))
      << ed.painted.boundingRect().y();
}

TEST_F(RepaintFixture, AUserColumnEventRepaintsWhatTheHostDraws) {
  ed.View.FVisibleFields |= FieldBit(vfUser);
  ed.SetMargin(ed.LayoutMarginColumns(ed.View.FVisibleFields));
  const QRegion all = whole();
  int events = 0;
  ed.OnUserEvent = [&](TQelEditor&, int, uint8_t, TUserEvent, bool&, int, int) { ++events; };
  const auto& c = ed.View.MarginColumns[vfUser];
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier,
                    QPoint((c.lhs + c.rhs) / 2, ed.View.FSizeY / 2 + 2 * ed.View.FCombinedSizeY));
  flush();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(ed.painted, all);
}

TEST_F(RepaintFixture, HostMouseEventsReplaceTheEditorsProcessing) {
  std::string log;
  ed.OnMouseDown = [&](TQelEditor&, Qt::MouseButton B, uint8_t, int X, int Y) {
    log += "down" + std::to_string(B == Qt::LeftButton) + "@" + std::to_string(X) + "," +
           std::to_string(Y) + " ";
  };
  ed.OnMouseUp = [&](TQelEditor&, Qt::MouseButton, uint8_t, int, int) { log += "up "; };
  ed.OnClick = [&](TQelEditor&, uint8_t, int, int) { log += "click "; };
  const QPoint p = cell(4, 3);
  QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, p);
  const std::string at = std::to_string(p.x()) + "," + std::to_string(p.y());
  EXPECT_EQ(log, "down1@" + at + " click up ");
  // The press was the host's: the cursor stayed where it was.
  EXPECT_EQ(ed.View.FView().Row, 1);
  // The pointer is recorded before the host hears of it.
  EXPECT_EQ(ed.MouseX, p.x());
  EXPECT_EQ(ed.FMouseState.MouseCharX, 4);

  // A host double click takes the place of the word selection.
  int dbl = 0;
  ed.OnDblClick = [&](TQelEditor&, uint8_t, int, int) { ++dbl; };
  QTest::mouseDClick(&ed, Qt::LeftButton, Qt::NoModifier, cell(3, 2));
  EXPECT_EQ(dbl, 1);
  EXPECT_FALSE(ed.View.HasSelection());

  // Moves go to the host instead of extending a selection.
  int moves = 0;
  ed.OnMouseMove = [&](TQelEditor&, uint8_t, int, int) { ++moves; };
  ed.OnMouseDown = nullptr;
  QTest::mousePress(&ed, Qt::LeftButton, Qt::NoModifier, cell(2, 2));
  DragTo(ed, cell(8, 4));
  QTest::mouseRelease(&ed, Qt::LeftButton, Qt::NoModifier, cell(8, 4));
  EXPECT_EQ(moves, 1);
  EXPECT_FALSE(ed.View.HasSelection());
  EXPECT_EQ(ed.View.FView().Row, 2);
}

TEST_F(RepaintFixture, HostWheelDecidesWhetherTheWheelIsHandled) {
  struct Case {
    bool assign, handled;
    bool accepted, scrolled;
  };
  for (Case c : {Case{false, false, true, true}, Case{true, false, false, false},
                 Case{true, true, true, false}}) {
    ed.View.SetFirstSLine(1);
    ed.MouseDelta = 0;
    QPoint seenPos;
    ed.OnMouseWheel = nullptr;
    if (c.assign)
      ed.OnMouseWheel = [&](TQelEditor&, uint8_t, int Delta, QPoint Pos, bool& Handled) {
        EXPECT_EQ(Delta, -120);
        seenPos = Pos;
        Handled = c.handled;
      };
    const QPoint local = cell(3, 3);
    QWheelEvent w(QPointF(local), QPointF(ed.mapToGlobal(local)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    w.setAccepted(false);
    QApplication::sendEvent(&ed, &w);
    EXPECT_EQ(w.isAccepted(), c.accepted) << c.assign << c.handled;
    EXPECT_EQ(ed.View.FPage > 1, c.scrolled) << c.assign << c.handled;
    if (c.assign) {
      EXPECT_EQ(seenPos, ed.mapToGlobal(local));
    }
    // The pointer is recorded in client coordinates either way.
    EXPECT_EQ(QPoint(ed.MouseX, ed.MouseY), local);
  }
}

TEST_F(RepaintFixture, SyntaxColourChangesNotifyByTheirRules) {
  TColorOverride& o = ed.View.TextFont.OvComment;
  ASSERT_TRUE(o.ParentColor);
  // (step, expect a repaint of the whole control)
  struct Step {
    const char* what;
    std::function<void()> run;
    bool repaints;
  };
  const QRegion all = whole();
  const Step steps[] = {
      {"own colour while the setting's is used", [&] { ed.SetOverrideColor(o, 0x000000FF); },
       false},
      {"switch to the own colour", [&] { ed.SetOverrideParentColor(o, false); }, false},
      {"own colour in use", [&] { ed.SetOverrideColor(o, 0x0000FF00); }, true},
      {"same colour again", [&] { ed.SetOverrideColor(o, 0x0000FF00); }, false},
      {"back to a different setting's colour", [&] { ed.SetOverrideParentColor(o, true); }, true},
      {"bold", [&] { ed.SetOverrideBold(o, true); }, true},
      {"underline", [&] { ed.SetOverrideUnderline(o, true); }, true},
      {"selection colour unchanged", [&] { ed.SetSelColor(ed.FTextFont, ed.FTextFont.SelColor); },
       false},
      {"selection background", [&] { ed.SetSelBkGnd(ed.FTextFont, 0x00808080); }, true},
      {"font colour", [&] { ed.SetFontColor(ed.FTextFont, 0x00400000); }, true},
  };
  for (const Step& s : steps) {
    settle();
    s.run();
    flush();
    EXPECT_EQ(ed.painted == all, s.repaints) << s.what;
    if (!s.repaints) {
      EXPECT_EQ(ed.paints, 0) << s.what;
    }
  }
  EXPECT_EQ(ed.View.TextFont.Color, 0x00400000u);
  // A larger size resizes the caret from the new font.
  const int caret = ed.CaretY;
  ed.SetFontSize(ed.FTextFont, 24);
  EXPECT_GT(ed.CaretY, caret);
}

TEST(EditorFontNotifications, NothingHappensBeforeTheFirstPaint) {
  AppFirst app;
  TQelEditor ed;
  const int caret = ed.CaretY;
  ed.SetFontSize(ed.FTextFont, 30);
  ed.SetOverrideBold(ed.View.TextFont.OvIdent, true);
  EXPECT_EQ(ed.CaretY, caret);
  EXPECT_EQ(ed.FTextFont.Size, 30);
  EXPECT_TRUE(ed.View.TextFont.OvIdent.Bold);
}

}  // namespace
}  // namespace tarn
