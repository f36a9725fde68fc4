// The interactive disassembler's page offscreen: keys, presses and popup
// items reach the tool, "Copy To Tarn" hands the lines to the host and
// keeps to the user's answers, and the start-up definition file comes from
// the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>

#include "disasm/DisasmImage.h"
#include "ide/KavraNewDialogs.h"
#include "ide/KavraNewModels.h"
#include "ide/KavraNewPage.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

void app() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

void key(QWidget* W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier,
         const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(W, &release);
}

void type(QWidget* W, const QString& Text) {
  for (QChar c : Text) key(W, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

void press(QWidget* W, QPoint P, Qt::MouseButton B = Qt::LeftButton,
           Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(P), W->mapToGlobal(QPointF(P)), B, B, Mods);
  QApplication::sendEvent(W, &e);
}

void click(QWidget* W, QPoint P, Qt::MouseButton B = Qt::LeftButton,
           Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  press(W, P, B, Mods);
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(P), W->mapToGlobal(QPointF(P)), B, Qt::NoButton,
                Mods);
  QApplication::sendEvent(W, &e);
}

struct FakeHost : KavraNewPageHost {
  int index = 2;
  bool changed = false;
  bool saveWorks = true;
  std::string log;
  std::vector<std::string> lines;
  int FindOrAddSource(const std::string& Name) override {
    log += "find " + Name + ";";
    return index;
  }
  bool SourceChanged(int) const override { return changed; }
  bool SaveSource(int) override {
    log += "save;";
    return saveWorks;
  }
  void ReplaceSource(int Index, const std::vector<std::string>& Lines) override {
    log += "replace " + std::to_string(Index) + ";";
    lines = Lines;
  }
};

struct FakePrompt : KavraNewPrompt {
  Answer save = Answer::Cancel;
  bool confirm = false;
  std::string log;
  Answer AskSave(const std::string&) override {
    log += "ask;";
    return save;
  }
  bool Confirm(const std::string&) override {
    log += "confirm;";
    return confirm;
  }
  void ShowMessage(const std::string& Text) override { log += "message " + Text + ";"; }
};

class KavraNewPageTest : public ::testing::Test {
 protected:
  KavraNewPageTest() {
    app();
    for (uint32_t a = 0xC000; a < 0xC100; ++a) plantBytes(a, {0});
    plantBytes(0xC000, {0xCD, 0x34, 0x12});  // call 1234h
    plantBytes(0xC003, {0xC9});              // ret
  }
  // A page over a 256-byte range at C000, entered once.
  void open() {
    page = std::make_unique<KavraNewPage>(disasmImage(), settings, host, prompt);
    page->resize(1100, 600);
    page->eKavraNewLength->setText("100");
    page->tool().options.eKavraNewLength = "100";
    page->enter();
    page->show();
    QApplication::processEvents();
  }
  KavraNew& tool() { return page->tool(); }
  std::string typeAt(uint32_t a) { return tool().jvSG_Kavra.cell(KavraNew::kType, int(a) + 1); }
  // The viewport centre of the main grid's cell (Column, Address).
  QPoint cellAt(int Column, uint32_t Address) {
    QTableView* v = page->jvSG_Kavra;
    v->scrollTo(v->model()->index(int(Address), Column), QAbstractItemView::PositionAtTop);
    return v->visualRect(v->model()->index(int(Address), Column)).center();
  }
  void selectMain(int Column, uint32_t Address) {
    page->jvSG_Kavra->setCurrentIndex(page->jvSG_Kavra->model()->index(int(Address), Column));
  }

  WindowModel settings;
  FakeHost host;
  FakePrompt prompt;
  std::unique_ptr<KavraNewPage> page;
};

TEST_F(KavraNewPageTest, KeysOfTheMainGridReachTheTool) {
  open();
  ASSERT_EQ(typeAt(0xC000), "I");
  // After the call at C000: the ret at C003, then a byte and a word.
  tool().jvSG_Kavra.cell(KavraNew::kType, 0xC004 + 1) = "B";
  tool().jvSG_Kavra.cell(KavraNew::kType, 0xC005 + 1) = "W";
  tool().KavraNewUpdate();
  selectMain(KavraNew::kType, 0xC003);
  tool().bKavraNewModified = false;
  key(page->jvSG_Kavra, Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(typeAt(0xC003) + typeAt(0xC004) + typeAt(0xC005) + typeAt(0xC006), "IIBW");
  EXPECT_TRUE(tool().bKavraNewModified);
  // The grid shows it at once.
  EXPECT_EQ(page->jvSG_Kavra->model()->index(0xC006, KavraNew::kType).data().toString(), "W");
  key(page->jvSG_Kavra, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(typeAt(0xC003) + typeAt(0xC004) + typeAt(0xC005), "IBW");
  // Ctrl+G opens the Goto dialog.
  EXPECT_FALSE(page->gotoDialog->isVisible());
  key(page->jvSG_Kavra, Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(page->gotoDialog->isVisible());
  // Ctrl+L rebuilds the automatic labels: an L-label nobody needs goes.
  tool().jvSG_Kavra.cell(KavraNew::kLabelC, 0x2000 + 1) = "L2000";
  key(page->jvSG_Kavra, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kLabelC, 0x2000 + 1), "");
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kLabelC, 0x1234 + 1), "L1234");
}

TEST_F(KavraNewPageTest, TypingInACellEditorUpdatesAtOnceExceptInLabels) {
  plantBytes(0xC010, {0xCD, 0x34, 0x12});  // a second call 1234h
  open();
  // The call's two further bytes show as thin rows.
  QTableView* v = page->jvSG_Kavra;
  EXPECT_EQ(v->verticalHeader()->sectionSize(0xC001), KavraNew::kCollapsedRowHeight);
  EXPECT_EQ(v->verticalHeader()->sectionSize(0xC003), KavraNew::kNormalRowHeight);
  selectMain(KavraNew::kType, 0xC000);
  v->edit(v->currentIndex());
  auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(v->currentIndex()));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  type(editor, "B");
  // The update ran with the edit still open: C000 is a byte now and C001
  // decodes as an instruction of its own.
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kCode, 0xC000 + 1), "db $CD");
  EXPECT_NE(tool().jvSG_Kavra.cell(KavraNew::kCode, 0xC001 + 1).rfind("equ", 0), 0u);
  EXPECT_EQ(page->jvSG_Kavra->verticalHeader()->sectionSize(0xC001), KavraNew::kNormalRowHeight);
  // Ctrl+I typed into the editor inserts, and is not typed.
  key(editor, Qt::Key_I, Qt::ControlModifier, "\t");
  EXPECT_EQ(editor->text(), "B");
  EXPECT_EQ(typeAt(0xC001), "B");
  key(editor, Qt::Key_Return);
  QApplication::processEvents();
  // A label waits for Enter before the call names it.
  selectMain(KavraNew::kLabelC, 0x1234);
  v->edit(v->currentIndex());
  editor = qobject_cast<QLineEdit*>(v->indexWidget(v->currentIndex()));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  type(editor, "Sub");
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kLabelC, 0x1234 + 1), "Sub");
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kCode, 0xC010 + 1), "call L1234");
  key(editor, Qt::Key_Return);
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kCode, 0xC010 + 1), "call Sub");
  EXPECT_EQ(page->jvSG_Kavra->model()->index(0xC010, KavraNew::kCode).data().toString(),
            "call Sub");
}

TEST_F(KavraNewPageTest, PressOnCodeFollowsTheAddressAndTheMenuOpensTheDialogs) {
  open();
  // The call at C000 targets 1234.
  ASSERT_EQ(tool().jvSG_Kavra.cell(KavraNew::kGoto, 0xC000 + 1), "1234");
  // Without Ctrl a press on the LABEL(C) cell does nothing.
  click(page->jvSG_Kavra->viewport(), cellAt(KavraNew::kLabelC, 0xC000));
  EXPECT_EQ(tool().LastCurrentAddr, -1);
  click(page->jvSG_Kavra->viewport(), cellAt(KavraNew::kCode, 0xC000));
  EXPECT_EQ(tool().jvSG_ReturnAddrs.cell(0, 2), "C000");
  EXPECT_EQ(tool().jvSG_Kavra.TopRow, 0x1235);
  EXPECT_EQ(page->sbKavraNewAddr->value(), 0x1234);
  EXPECT_EQ(page->jvSG_Kavra->currentIndex(),
            page->jvSG_Kavra->model()->index(0x1234, KavraNew::kLabelC));
  EXPECT_EQ(page->jvSG_Kavra->verticalScrollBar()->value(), 0x1234);
  // Back through the return stack's first entry (the start).
  const QModelIndex entry = page->jvSG_ReturnAddrs->model()->index(0, 0);
  click(page->jvSG_ReturnAddrs->viewport(), page->jvSG_ReturnAddrs->visualRect(entry).center());
  EXPECT_EQ(tool().jvSG_Kavra.TopRow, 0xC001);
  EXPECT_EQ(tool().jvSG_ReturnAddrs.cell(0, 3), "");  // nothing pushed

  // The popup's Overwrite item starts at the row under the last press.
  press(page->jvSG_Kavra->viewport(), cellAt(KavraNew::kType, 0xC020), Qt::RightButton);
  page->mnuKavraNewOverwriteTYPE->trigger();
  EXPECT_TRUE(page->overwriteDialog->isVisible());
  EXPECT_EQ(page->overwriteDialog->eStartAddress->text(), "$C020");
  page->overwriteDialog->eEnd->setText("C024");
  page->overwriteDialog->btnOverwriteWithEnd->click();
  EXPECT_EQ(typeAt(0xC020) + typeAt(0xC023), "SS");
  EXPECT_EQ(page->jvSG_Kavra->model()->index(0xC023, KavraNew::kType).data().toString(), "S");
  page->gotoDialog->hide();
  page->mnuKavraNewGoto->trigger();
  EXPECT_TRUE(page->gotoDialog->isVisible());
  // The address bar moves the grid and its current row.
  page->sbKavraNewAddr->setValue(0x4000);
  EXPECT_EQ(tool().jvSG_Kavra.TopRow, 0x4001);
  EXPECT_EQ(page->jvSG_Kavra->currentIndex().row(), 0x4000);
}

TEST_F(KavraNewPageTest, CopyToTarnKeepsToTheAnswers) {
  struct Case {
    const char* what;
    bool changed, saveWorks;
    KavraNewPrompt::Answer save;
    bool confirm;
    const char* hostLog;
    const char* promptLog;
  };
  using A = KavraNewPrompt::Answer;
  const Case cases[] = {
      {"unchanged tab", false, true, A::Cancel, false, "find Disassembly.asm;replace 2;", ""},
      {"saved first", true, true, A::Yes, false, "find Disassembly.asm;save;replace 2;", "ask;"},
      {"save failed", true, false, A::Yes, false, "find Disassembly.asm;save;", "ask;"},
      {"not saved, replace confirmed", true, true, A::No, true, "find Disassembly.asm;replace 2;",
       "ask;confirm;"},
      {"not saved, replace refused", true, true, A::No, false, "find Disassembly.asm;",
       "ask;confirm;"},
      {"cancelled", true, true, A::Cancel, true, "find Disassembly.asm;", "ask;"},
  };
  open();
  for (const Case& c : cases) {
    host = FakeHost{};
    prompt = FakePrompt{};
    host.changed = c.changed, host.saveWorks = c.saveWorks;
    prompt.save = c.save, prompt.confirm = c.confirm;
    page->btnKavraNewCopyToTarn->click();
    EXPECT_EQ(host.log, c.hostLog) << c.what;
    EXPECT_EQ(prompt.log, c.promptLog) << c.what;
  }
  // The lines are the tool's, in one batch.
  host = FakeHost{};
  page->btnKavraNewCopyToTarn->click();
  EXPECT_EQ(host.lines, tool().KavraNewSourceLines());
  ASSERT_GT(host.lines.size(), 4u);
  EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "; Code starts"), host.lines.end());
  // The column widths are the window's settings at the time of the copy.
  settings.jceTTR_Label = 10;
  host = FakeHost{};
  page->btnKavraNewCopyToTarn->click();
  const auto org = std::find_if(host.lines.begin(), host.lines.end(), [](const std::string& l) {
    return l.find("org ") != std::string::npos;
  });
  ASSERT_NE(org, host.lines.end());
  EXPECT_EQ(org->find("org "), 10u);
  // No tab to be had: a message and nothing else.
  host = FakeHost{};
  host.index = -1;
  prompt = FakePrompt{};
  EXPECT_FALSE(KavraNewCopyToTarn(tool(), host, prompt));
  EXPECT_EQ(host.log, "find Disassembly.asm;");
  EXPECT_NE(prompt.log.find("message "), std::string::npos);
}

TEST_F(KavraNewPageTest, StartUpDefinitionFileComesFromTheSettings) {
  const std::string path = ::testing::TempDir() + "kavranew_page_start.dfn";
  {
    std::ofstream f(path, std::ios::binary);
    f << "[Version]\r\n0:00\r\n[Addresses]\r\n0:C000\r\n1:100\r\n[Main grid]\r\nFF:C011\r\n"
         "5,C001:entry point\r\n[End]\r\n";
  }
  settings.InitialKavraNewFile = path;
  page = std::make_unique<KavraNewPage>(disasmImage(), settings, host, prompt);
  // Read at creation: a later change of the setting is not the page's.
  settings.InitialKavraNewFile = "NEWFILE.DFN";
  EXPECT_EQ(page->initialFile(), path);
  page->enter();
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kComment, 0xC000 + 1), "entry point");
  EXPECT_EQ(tool().KavraNewFileName, path);
  EXPECT_EQ(page->eKavraNewLength->text(), "100");
  EXPECT_FALSE(tool().bKavraNewModified);
  std::remove(path.c_str());
  // A missing file is no error: the tool starts empty.
  settings.InitialKavraNewFile = path;
  page = std::make_unique<KavraNewPage>(disasmImage(), settings, host, prompt);
  page->enter();
  EXPECT_EQ(prompt.log, "");
  EXPECT_EQ(tool().jvSG_Kavra.cell(KavraNew::kComment, 0xC000 + 1), "");
}

}  // namespace
}  // namespace tarn
