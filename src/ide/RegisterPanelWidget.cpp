/*
 * Builds the Qt controls of the register panel and moves text between them and a RegisterPanel.
 * Values come in through refresh(), which the constructor hooks to the panel's Changed, and go out
 * when Enter in an edit calls eRegEnter. The register console is drawn in two layers, labels and
 * memory rows, by free functions that work on a console model without needing the widget. Changed
 * and ConsolesReset hold one function apiece, so a second widget on the same panel would take them
 * over from the first.
 */
#include "ide/RegisterPanelWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ide/QelConsole.h"
#include "ide/RegisterPanel.h"

namespace tarn {

namespace {

// The edits in the panel's two columns: label, tag.
struct EditPlace {
  const char* label;
  int tag;
  int row, column;
};
// Column is where the label goes; the edit takes the next one, so 0 and 2 give two label and edit
// pairs. The second pair ends at row 6, which leaves rows 7 and 8 for the paging edits and row 9
// for the interrupt box. All 16 tags must appear here, because refresh() uses an edit for each tag
// without a null check.
constexpr EditPlace kPlaces[] = {
    {"A", kTagA, 0, 0},         {"F", kTagF, 1, 0},         {"BC", kTagBC, 2, 0},
    {"DE", kTagDE, 3, 0},       {"HL", kTagHL, 4, 0},       {"IX", kTagIX, 5, 0},
    {"IY", kTagIY, 6, 0},       {"SP", kTagSP, 7, 0},       {"PC", kTagPC, 8, 0},
    {"A'", kTagAPrime, 0, 2},   {"F'", kTagFPrime, 1, 2},   {"BC'", kTagBCPrime, 2, 2},
    {"DE'", kTagDEPrime, 3, 2}, {"HL'", kTagHLPrime, 4, 2}, {"I", kTagI, 5, 2},
    {"R", kTagR, 6, 2},
};
// Names and labels share the index of RegisterPanel::eAY, so the order here must follow that
// array.
constexpr const char* kAyNames[10] = {"eAY_FA", "eAY_FB", "eAY_FC", "eAY_N",  "eAY_EN",
                                      "eAY_AA", "eAY_AB", "eAY_AC", "eAY_EP", "eAY_ES"};
constexpr const char* kAyLabels[10] = {"Tone A", "Tone B", "Tone C", "Noise", "Mixer",
                                       "Amp A",  "Amp B",  "Amp C",  "Env P", "Env S"};

// The character count limits the width on screen, not the length of the text that can be typed.
QLineEdit* edit(QWidget* parent, const char* name, int chars) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  QFont f = defaultCellFont(10);
  e->setFont(f);
  e->setMaximumWidth(QFontMetrics(f).horizontalAdvance(QString(chars, 'W')) + 12);
  return e;
}

}  // namespace

// The console is created without a parent, so the caller has to give it an owner.
QelConsole* NewRegisterConsole(const char* Name) {
  auto* c = new QelConsole;
  c->setObjectName(Name);
  c->model().setcWidth(kRegisterConsoleWidth);
  c->model().setcHeight(kRegisterConsoleHeight);
  c->model().setbCursorVisible(false);
  // Set before CW() and CH() are read below, so the fixed size is taken with this font in place.
  c->setFont(defaultCellFont(8));
  // The rows are 97 characters wide: the console keeps its cells' size and
  // scrolls sideways in a narrow panel.
  c->setFixedSize(c->CW() * kRegisterConsoleWidth, c->CH() * kRegisterConsoleHeight);
  return c;
}

// Clearing also wipes the memory rows, which stay blank until WriteRegisterConsoleRows runs. The
// labels sit on rows 0, 2, 4, 7, 9 and 12, none of them a memory row, so the rows can be rewritten
// without drawing the labels again.
void WriteRegisterConsoleLabels(QelConsoleModel& Console) {
  Console.Clear();
  for (const RegisterConsoleText& l : kRegisterConsoleLabels) {
    const std::string t = l.Text;
    Console.WriteString(l.Column, l.Row, std::u16string(t.begin(), t.end()),
                        MakeAttr(0x0000FF, clBtnFace));
  }
}

// Rows are matched to console rows by index: entry 3, the BC row, goes to console row 8.
void WriteRegisterConsoleRows(QelConsoleModel& Console, const std::array<std::string, 6>& Rows) {
  for (std::size_t i = 0; i < kRegisterConsoleRows.size(); ++i) {
    const std::string& row = Rows[i];
    if (row.empty()) continue;
    // A full row has 4 + 31 * 3 = 97 characters and fills columns 1 to 97 of 100, so it covers the
    // previous one completely.
    Console.WriteString(1, kRegisterConsoleRows[i], std::u16string(row.begin(), row.end()),
                        MakeAttr(clBlack, clBtnFace));
  }
}

RegisterPanelWidget::RegisterPanelWidget(RegisterPanel& Panel, QWidget* Parent)
    : QWidget(Parent), panel_(Panel) {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(2, 2, 2, 2);
  auto* grid = new QGridLayout;
  for (const EditPlace& p : kPlaces) {
    // A flag text such as "12:SZ5H3VNC" has 11 characters, so the flag edits are given 13 and the
    // others 5.
    const bool flags = p.tag == kTagF || p.tag == kTagFPrime;
    QLineEdit* e = edit(this, RegisterEditName(p.tag), flags ? 13 : 5);
    // Stored by tag rather than by place in the table, so that refresh() can pair it with the
    // panel's text of the same index.
    eReg[static_cast<std::size_t>(p.tag)] = e;
    grid->addWidget(new QLabel(p.label, this), p.row, p.column);
    grid->addWidget(e, p.row, p.column + 1);
    // Copied because the handler outlives the loop variable.
    const int tag = p.tag;
    connect(e, &QLineEdit::returnPressed, this, [this, tag, e] {
      panel_.eRegEnter(tag, e->text().toStdString());
      // Cleared for a refused entry too, so the next refresh may replace what was typed.
      e->setModified(false);
    });
  }
  eZXMemPage = edit(this, "eZXMemPage", 2);
  eZXMemPage2 = edit(this, "eZXMemPage2", 2);
  eZXMemPage->setReadOnly(true);
  eZXMemPage2->setReadOnly(true);
  grid->addWidget(new QLabel("7FFD", this), 7, 2);
  grid->addWidget(eZXMemPage, 7, 3);
  grid->addWidget(new QLabel("1FFD", this), 8, 2);
  grid->addWidget(eZXMemPage2, 8, 3);
  cbIntEnabled = new QCheckBox("Interrupts Enabled", this);
  cbIntEnabled->setObjectName("cbIntEnabled");
  // clicked comes from the user and not from setChecked, so refresh() can set the box without
  // calling the handler.
  connect(cbIntEnabled, &QCheckBox::clicked, this, [this](bool on) {
    if (OnIntEnabledClick) OnIntEnabledClick(on);
  });
  grid->addWidget(cbIntEnabled, 9, 0, 1, 4);
  top->addLayout(grid);

  EmuLine = new QLabel(this);
  EmuLine->setObjectName("EmuLine");
  EmuLine->setFont(defaultCellFont(10));
  EmuLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(EmuLine);

  qelCon1 = NewRegisterConsole("qelCon1");
  auto* scroll = new QScrollArea(this);
  // The scroll area takes ownership of the console here.
  scroll->setWidget(qelCon1);
  scroll->setFixedHeight(qelCon1->height() + 24);
  top->addWidget(scroll);

  gbAY_Regs = new QGroupBox("AY-3-8910 Regs", this);
  gbAY_Regs->setObjectName("gbAY_Regs");
  auto* ay = new QGridLayout(gbAY_Regs);
  for (int i = 0; i < 10; ++i) {
    eAY[static_cast<std::size_t>(i)] = edit(gbAY_Regs, kAyNames[i], 4);
    eAY[static_cast<std::size_t>(i)]->setReadOnly(true);
    // Five registers to a column pair: index 7 gives row 2, with the label in column 2 and its
    // edit in column 3.
    ay->addWidget(new QLabel(kAyLabels[i], gbAY_Regs), i % 5, (i / 5) * 2);
    ay->addWidget(eAY[static_cast<std::size_t>(i)], i % 5, (i / 5) * 2 + 1);
  }
  gbAY_Regs->setVisible(false);
  top->addWidget(gbAY_Regs);
  top->addStretch(1);

  // Hooked up last, since refresh() uses all the controls created above.
  panel_.Changed = [this] { refresh(); };
  panel_.ConsolesReset = [this] { resetConsole(); };
  resetConsole();
}

void RegisterPanelWidget::resetConsole() {
  WriteRegisterConsoleLabels(qelCon1->model());
}

std::string RegisterPanelWidget::consoleLine(int Row) const {
  return qelCon1->model().ReadScreenLine(Row);
}

void RegisterPanelWidget::refresh() {
  for (int t = 0; t < 16; ++t) {
    QLineEdit* e = eReg[static_cast<std::size_t>(t)];
    // An edit the user is typing into keeps what was typed until Enter.
    if (e->hasFocus() && e->isModified()) continue;
    // setText resets the modified flag. Text typed but not entered is therefore replaced at the
    // first refresh after the edit loses focus.
    e->setText(QString::fromStdString(panel_.eReg[static_cast<std::size_t>(t)]));
  }
  eZXMemPage->setText(QString::fromStdString(panel_.eZXMemPage));
  eZXMemPage2->setText(QString::fromStdString(panel_.eZXMemPage2));
  cbIntEnabled->setChecked(panel_.cbIntEnabled);
  EmuLine->setText(QString::fromStdString(panel_.EmuLine));
  WriteRegisterConsoleRows(qelCon1->model(), panel_.qelCon1Rows);
  gbAY_Regs->setVisible(panel_.gbAY_RegsVisible);
  // While the box is hidden its edits keep their old texts; they are filled again by the refresh
  // that shows it.
  if (panel_.gbAY_RegsVisible)
    for (std::size_t i = 0; i < eAY.size(); ++i)
      eAY[i]->setText(QString::fromStdString(panel_.eAY[i]));
}

}  // namespace tarn
