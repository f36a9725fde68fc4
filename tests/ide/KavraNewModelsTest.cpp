// The interactive disassembler's Qt side offscreen: the grid models over the
// tool (cells, editable columns, edits that update, row heights) and the
// Overwrite, Goto and help windows driven through their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

#include "disasm/DisasmImage.h"
#include "disasm/KavraNew.h"
#include "ide/KavraNewDialogs.h"
#include "ide/KavraNewModels.h"

namespace tarn {
namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static; locals
// would dangle once this returns. The instance check lets each fixture call it, since a process
// may hold just one application object.
void app() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Each test gets a new tool, but all of them work over the image that disasmImage() hands out, so
// the constructor rewrites the bytes it relies on.
class KavraNewQtTest : public ::testing::Test {
 protected:
  KavraNewQtTest() {
    app();
    // Zeroing C000 to C0FF first removes bytes planted there by an earlier test. Planting has to
    // come before the load button, whose disassembly is what the tests read.
    for (uint32_t a = 0xC000; a < 0xC100; ++a) plantBytes(a, {0});
    plantBytes(0xC000, {0xCD, 0x34, 0x12});  // call 1234h
    k = std::make_unique<KavraNew>(disasmImage());
    // The length is hexadecimal text: "100" means 256 bytes, so the loaded range ends at C0FF.
    k->options.eKavraNewLength = "100";
    k->KavraNewInit();
    k->btnKavraNewLoadClick();
  }
  // Row 0 of the tool's grid is the heading, so address C000 sits in grid row C001. The Qt models
  // have no heading row and use the address itself as the row.
  std::string type(uint32_t a) {
    return k->jvSG_Kavra.cell(KavraNew::kType, static_cast<int>(a) + 1);
  }
  std::unique_ptr<KavraNew> k;
};

TEST_F(KavraNewQtTest, MainModelShowsTheGridAndUpdatesOnEdits) {
  KavraNewMainModel m(*k);
  EXPECT_EQ(m.rowCount(), 65536);
  EXPECT_EQ(m.columnCount(), 11);
  EXPECT_EQ(m.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "CODE");
  EXPECT_EQ(m.data(m.index(0xC000, KavraNew::kCode), Qt::DisplayRole).toString(), "call L1234");
  EXPECT_EQ(m.data(m.index(0xC001, KavraNew::kCode), Qt::DisplayRole).toString(), "equ *-2");
  EXPECT_EQ(m.rowHeight(0xC000), KavraNew::kNormalRowHeight);
  // The call takes three bytes, so the rows of its operand bytes, C001 and C002, are collapsed
  // while the row of its first byte keeps the normal height.
  EXPECT_EQ(m.rowHeight(0xC001), KavraNew::kCollapsedRowHeight);
  EXPECT_EQ(m.data(m.index(0xC001, 0), Qt::SizeHintRole).toSize().height(),
            KavraNew::kCollapsedRowHeight);
  EXPECT_TRUE(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().fixedPitch());

  EXPECT_TRUE(m.flags(m.index(0xC000, KavraNew::kType)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.flags(m.index(0xC000, KavraNew::kCode)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.setData(m.index(0xC000, KavraNew::kCode), "x", Qt::EditRole));

  // One edit can alter several rows, yet the model is expected to announce it with a single
  // dataChanged.
  int changed = 0;
  QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  ASSERT_TRUE(m.setData(m.index(0xC000, KavraNew::kType), "B", Qt::EditRole));
  // Grid row C001 is address C000. As a byte, CD no longer claims the two that follow, so decoding
  // restarts at C001, where 34h is an instruction of its own and its row regains normal height.
  EXPECT_EQ(k->jvSG_Kavra.cell(KavraNew::kCode, 0xC001), "db $CD");
  EXPECT_EQ(k->jvSG_Kavra.cell(KavraNew::kCode, 0xC002), "inc (hl)");  // 34h
  EXPECT_EQ(m.rowHeight(0xC001), KavraNew::kNormalRowHeight);
  EXPECT_TRUE(k->bKavraNewModified);
  EXPECT_EQ(changed, 1);
  // A label edit waits for Enter.
  ASSERT_TRUE(m.setData(m.index(0xC000, KavraNew::kType), "I", Qt::EditRole));
  ASSERT_TRUE(m.setData(m.index(0x1234, KavraNew::kLabelC), "Print", Qt::EditRole));
  EXPECT_EQ(k->jvSG_Kavra.cell(KavraNew::kCode, 0xC001), "call L1234");
  // The new label is stored at once, but the call keeps its old operand text until this update
  // runs.
  k->KavraNewUpdate();
  EXPECT_EQ(k->jvSG_Kavra.cell(KavraNew::kCode, 0xC001), "call Print");
}

TEST_F(KavraNewQtTest, SideGridModels) {
  KavraNewGridModel offsets(k->sgOffsetsIX, &KavraNew::sgOffsetsSelectCell, {});
  EXPECT_EQ(offsets.rowCount(), 256);
  EXPECT_EQ(offsets.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "SET 2");
  // The 256 rows cover a signed byte in ascending order: row 127 shows -1, which fits row minus
  // 128.
  EXPECT_EQ(offsets.data(offsets.index(127, 0), Qt::DisplayRole).toString(), "-1");
  EXPECT_FALSE(offsets.flags(offsets.index(0, 2)) & Qt::ItemIsEditable);
  ASSERT_TRUE(offsets.setData(offsets.index(126, 3), "dBack", Qt::EditRole));
  // Model row 126 lands in grid row 127 because of the heading row.
  EXPECT_EQ(k->sgOffsetsIX.cell(3, 127), "dBack");
  KavraNewGridModel stack(k->jvSG_ReturnAddrs, {}, {64, 113});
  EXPECT_EQ(stack.rowCount(), 29);
  EXPECT_EQ(stack.data(stack.index(0, 1), Qt::DisplayRole).toString(), "$C000");
  EXPECT_FALSE(stack.flags(stack.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(stack.columnWidth(1), 113);
}

TEST_F(KavraNewQtTest, OverwriteDialogWritesOrKeepsOpenWithAMessage) {
  int written = 0;
  TFormKavraNewOverwrite d(*k);
  d.onWritten = [&] { ++written; };
  EXPECT_EQ(d.pages->currentIndex(), 1);  // "End Addr" first
  // The argument is a grid row, not an address: C011 becomes start address $C010.
  d.showForRow(0xC011);
  EXPECT_EQ(d.windowTitle(), "Overwrite TYPE");
  EXPECT_EQ(d.eStartAddress->text(), "$C010");
  d.pages->setCurrentIndex(0);
  // The count is decimal. Sixteen rows from C010 end at C01F, so C020 must still be an
  // instruction.
  d.eCount->setText("16");
  d.btnOverwriteWithCount->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(written, 1);
  EXPECT_EQ(type(0xC010), "S");
  EXPECT_EQ(type(0xC01F), "S");
  EXPECT_EQ(type(0xC020), "I");

  d.show();
  // $10000 is one past the last 16-bit address. The refused write leaves the dialog open with a
  // message and does not call onWritten again.
  d.eStartAddress->setText("$10000");
  d.btnOverwriteWithCount->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.message->text().isEmpty());
  EXPECT_EQ(written, 1);

  d.pages->setCurrentIndex(2);  // the pattern page ticks the pattern
  EXPECT_TRUE(d.rbUsePattern->isChecked());
  EXPECT_FALSE(d.eOverwriteString->isEnabled());
  d.eStartAddress->setText("$C040");
  d.ePattern->setText("4");
  d.ePatternCount->setText("2");
  d.btnPatternOverwriteWithCount->click();
  std::string rows;
  // One pass of the pattern fills eight rows, SSSSSBBB, so two passes cover C040 to C04F. The loop
  // reads one row more, C050, to prove that the write stopped there.
  for (uint32_t a = 0xC040; a < 0xC051; ++a) rows += type(a);
  EXPECT_EQ(rows, "SSSSSBBBSSSSSBBBI");
  // A successful write also clears the message left by the earlier refusal.
  EXPECT_TRUE(d.message->text().isEmpty());
}

TEST_F(KavraNewQtTest, GotoDialogMovesTheGridAndHelpHasItsText) {
  TFormKavraNewGoto g(*k);
  int moved = 0;
  g.onMoved = [&] { ++moved; };
  g.show();
  EXPECT_EQ(g.eHexAddr[0]->maxLength(), 4);
  EXPECT_EQ(g.eDecAddr[0]->maxLength(), 5);
  // Nothing has been typed, so the entry's preset text is used; it leads to address 4000h, which
  // is grid row 4001h.
  g.DecPress(0);
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0x4001);
  EXPECT_FALSE(g.isVisible());
  g.show();
  // ZZ is not hexadecimal, so the dialog stays open with a message, the grid keeps its top row and
  // onMoved is not called a second time.
  g.eHexAddr[2]->setText("ZZ");
  g.HexPress(2);
  EXPECT_TRUE(g.isVisible());
  EXPECT_FALSE(g.message->text().isEmpty());
  EXPECT_EQ(k->jvSG_Kavra.TopRow, 0x4001);
  EXPECT_EQ(moved, 1);

  TKavraNewHelpForm help;
  help.show();
  EXPECT_EQ(help.windowTitle(), "Kavra New - Help and instructions");
  // The memo is looked up by type among the form's children. findChild returns null when there is
  // no match, hence the assertion before it is used.
  const auto memo = help.findChild<QPlainTextEdit*>();
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->toPlainText().contains("Hints"));
  help.btnExit->click();
  EXPECT_FALSE(help.isVisible());
}

}  // namespace
}  // namespace tarn
