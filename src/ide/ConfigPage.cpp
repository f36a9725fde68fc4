/*
 * Builds a tabbed page of option controls from a constant table and keeps them in step with the
 * window model. For each table row, build() asks the settings schema for the model field; the
 * field's type decides which control is made, and the control's signal writes the field and then
 * calls the binding. In the other direction refreshFromModel() copies the fields into the
 * controls, with refreshing_ set so that those same signals do nothing. Both directions rely on
 * rows_, which pairs each table row with its widget.
 */
#include "ide/ConfigPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <variant>

#include "ide/SettingsBinding.h"
#include "ide/SettingsSchema.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

using T = ConfigTab;

// The numbers after a caption are the lowest value, the highest value and the decimals; check
// boxes give 0, 0, 0 only to reach the sameRow flag behind them. A control name starting with 'r'
// makes a radio button, and build() puts all of those in one exclusive group. A sameRow entry
// joins the row begun before it, so moving an entry can tear such a row apart.
constexpr ConfigOption kOptions[] = {
    // Assembler
    {"bStrictMode", "cbStrictMode", T::Assembler,
     "Strict mode - allow only standard Z80 syntax (sets qoStrict)"},
    {"bORG_Changes", "cbORG_Change", T::Assembler,
     "Show ORG statements that change the position. Useful for checking ROM sources (sets "
     "qoCheckORG)"},
    {"bAllowFloatingLabels", "cbAllowFloatingLabels", T::Assembler,
     "Allow floating labels - labels which are alone on a line. Rarely a good idea... (sets "
     "qoAllowFloatingLabels)"},
    {"bSilentLeadingZero", "cbSilentLeadingZero", T::Assembler,
     "Do not warn about leading zero constants. These use the radix set by SETRADIX (clears "
     "qoWarnLeadingZero)"},
    {"bExecutingChecks", "cbExecutingChecks", T::Assembler,
     "Do not attempt to warn about executing undefined space or data or missing proc returns. "
     "(clears qoWarnFlow)"},
    {"bStringIndexFromZero", "cbStringIndexFromZero", T::Assembler,
     "String indexes count from zero, not one: the last letter of a four-letter word is at 3 "
     "(sets qoStringIndexFromZero)"},
    {"bLogicOperatorHighPriority", "cbLogicOperatorHighPriority", T::Assembler,
     "Logical operators (AND,OR, etc) are higher priority than comparison operators (=,>,< etc) "
     "(sets qoLogicOperatorsHighPri)"},
    {"bSupportStringEscapes", "cbSupportStringEscapes", T::Assembler,
     "Strings support escape sequences (sets qoSupportStringEscapes)"},
    {"bSimpleDisplacementCalc", "cbSimpleDisplacementCalc", T::Assembler,
     "Simple displacement calculation. See Notes. (sets qoSimpleDisplacementCalc)"},
    {"bReportEveryPass", "cbReportEveryPass", T::Assembler, "Show reports on every pass"},
    {"bDetailedReports", "cbDetailedReports", T::Assembler, "Detailed Reports"},
    {"bShowWarningsInSource", "cbShowWarningsInSource", T::Assembler,
     "Show warnings on lines in the source code like errors."},
    {"bShowAssembleTimes", "cbShowAssembleTimes", T::Assembler, "Show Assemble Times"},
    {"bShowItems", "cbShowItems", T::Assembler, "Show Items"},
    // Editor
    {"ShowAssemblyData", "cbShowAssemblyData", T::Editor, "Show Assembly Data in margin"},
    {"ShowProfileData", "cbShowProfileData", T::Editor, "Show Profile Data in margin"},
    {"bShowCodeFlags", "cbShowCodeFlags", T::Editor,
     "Show the memory flags in the Tarn Code tab..."},
    {"bUseEditorFontInMemoryPanels", "cbUseEditorFontInMemoryPanels", T::Editor,
     "Use Editor Font In Memory Panels"},
    {"bNonFixedPitchFonts", "cbNonFixedPitchFonts", T::Editor,
     "Let me pick non-fixed-width fonts even though this will look awful with most fonts..."},
    {"jcePaddingWidth", "jcePaddingWidth", T::Editor, "Extra pixels per character:", 0, 99, 0},
    {"bMouseWheelFixedLines", "rbMouseWheelFixedLines", T::Editor,
     "Use a fixed number of lines ->"},
    {"jceMouseWheelFixedLines", "jceMouseWheelFixedLines", T::Editor, "", 1, 10000, 0, true},
    {"bMouseWheelFraction", "rbMouseWheelFraction", T::Editor,
     "Use a fraction of visible lines ->"},
    {"jceMouseWheelProp", "jceMouseWheelProp", T::Editor, "", 0, 1, 2, true},
    {"jceTTR_Label", "jceTTR_Label", T::Editor, "LabelField:", 0, 999, 0},
    {"jceTTR_Instruction", "jceTTR_Instruction", T::Editor, "Instruction:", 0, 999, 0},
    {"jceTTR_Indent", "jceTTR_Indent", T::Editor, "Indent:", 0, 999, 0},
    {"HexPanelLHS_BPL", "jceHexPanelLHS_BPL", T::Editor, "Left code panel bytes per line:", 1, 256,
     0},
    {"HexPanelLHS_Address", "cbHexPanelLHS_Address", T::Editor, "Address", 0, 0, 0, true},
    {"HexPanelLHS_Text", "cbHexPanelLHS_Text", T::Editor, "Text", 0, 0, 0, true},
    {"HexPanelRHS_BPL", "jceHexPanelRHS_BPL", T::Editor, "Right code panel bytes per line:", 1, 256,
     0},
    {"HexPanelRHS_Address", "cbHexPanelRHS_Address", T::Editor, "Address", 0, 0, 0, true},
    {"HexPanelRHS_Text", "cbHexPanelRHS_Text", T::Editor, "Text", 0, 0, 0, true},
    // Emulator
    {"bUseTStates", "cbUseTStates", T::Emulator, "T-States"},
    {"bInvertJoypadYAxis", "cbInvertJoypadYAxis", T::Emulator, "Invert Joypad Y Axis"},
    {"bReplayEnabled", "cbReplayEnabled", T::Emulator, "Enable Replay"},
    {"bReplayLocked", "cbReplayLocked", T::Emulator, "Replay Locked"},
    {"PhosphorPersistence", "sbPhosphorPersistence", T::Emulator, "Phosphor persistence:", 1, 65535,
     0},
    {"bAllowNoises", "cbAllowNoises", T::Emulator, "Allow Noises"},
    {"jceNumSoundBuffers", "jceNumSoundBuffers", T::Emulator, "Sound buffers:", 4, 14, 0},
    {"bElevatePriority", "cbElevatePriority", T::Emulator, "Elevate Thread Priority"},
    {"eMorvoFloppy0", "eMorvoFloppy0", T::Emulator, "Morvo floppy 0:"},
    {"bMFD_WP0", "cbMFD_WP0", T::Emulator, "WP", 0, 0, 0, true},
    {"eMorvoFloppy1", "eMorvoFloppy1", T::Emulator, "Morvo floppy 1:"},
    {"bMFD_WP1", "cbMFD_WP1", T::Emulator, "WP", 0, 0, 0, true},
    {"eMorvoFloppy2", "eMorvoFloppy2", T::Emulator, "Morvo floppy 2:"},
    {"bMFD_WP2", "cbMFD_WP2", T::Emulator, "WP", 0, 0, 0, true},
    {"eMorvoFloppy3", "eMorvoFloppy3", T::Emulator, "Morvo floppy 3:"},
    {"bMFD_WP3", "cbMFD_WP3", T::Emulator, "WP", 0, 0, 0, true},
    {"eMorvoHD", "eMorvoHD", T::Emulator, "Morvo hard disk:"},
    {"bMWD_WP", "cbMWD_WP", T::Emulator, "WP", 0, 0, 0, true},
    // Files and backups
    {"AutoSave", "cbAutoSave", T::FilesAndBackups,
     "Save source files on assemble (probably safest)"},
    {"BackupFileCount", "jceBackupCount", T::FilesAndBackups, "Backup files to keep:", 0, 9999, 0},
    {"bBackupSeparateDirs", "cbSeparateDirs", T::FilesAndBackups,
     "Create backup files in separate folders"},
    // Disassembler
    {"bEnableKavra", "cbEnableKavra", T::Disassembler,
     "Enable Kavra - A Z80 disassembler... (Old interface)"},
    {"bEnableKavraNew", "cbEnableKavraNew", T::Disassembler,
     "Enable Kavra (New) - Same old Kavra, spiffy new interface (experimental and unfinished)"},
    {"bKavraUseCommaInConditionals", "cbKavraUseCommaInConditionals", T::Disassembler,
     "Put a comma after conditionals (ie: call nz, LoveMeSomeExtraTyping)"},
    {"bDissForAncientTarn", "cbDissForAncientTarn", T::Disassembler,
     "Disassemble For Tarn 1 (plant IX prefix instead of using IXL, etc)"},
    {"bDefaultToHex", "cbDefaultToHex", T::Disassembler, "Default to hex numbers"},
    {"bCommentAddr", "cbCommentAddr", T::Disassembler, "CommentAddr"},
    {"bPlantOffsets", "cbPlantOffsets", T::Disassembler, "PlantOffsets"},
    {"bDissUsesSourceCode", "cbDissUsesSourceCode", T::Disassembler, "Diss uses source code"},
    {"jceKvn_DataExcess", "jceKvn_DataExcess", T::Disassembler, "(Kavra data excess)", 0, 65535, 0},
    // Miscellaneous
    {"bExtraDebuggingTab", "cbExtraDebuggingTab", T::Misc, "Extra debugging tab"},
    {"bShowInternalDebugging", "cbShowInternalDebugging", T::Misc, "Show Internal Debugging"},
};

// The page never consults this list: build() goes by kOptions alone, so adding a name here removes
// no control.
constexpr const char* kOwnedElsewhere[] = {
    // Window layout, the run counter, the font button, list indices.
    "FormLeft", "FormTop", "FormWidth", "FormHeight", "pcTarnHeight", "pcSpriteFiles",
    "EditorFontSize", "KeloCaretX", "KeloCaretY", "combMachineType", "cbCT_PortNum", "cbCT_Flow",
    "cbCT_BaudRate", "cbCT_DataBits", "cbCT_Parity", "cbCT_StopBits", "lbCT_Emulation",
    "nBattleType", "combUARTBehaviour",
    // The run controls of the emulator panel.
    "bFollowExecution", "bEmulateTrapping", "DisplayUpdateRate",
    // The link page.
    "KeloBaud", "bTorvexNextProtocol", "bShowCommsBytes", "bShowAll", "bEmulateTorvex",
    "bThenEmulateNotTorvex", "bChangeToTorvex",
    // The CP/M terminal page.
    "rbCT_Default", "rbCT_External",
    // The data breakpoints page.
    "bEnableDataBreakpoints",
    // The Battle page.
    "jceBattleFuelCount", "jceBattleTeamSize", "bBattleRandCode", "bHouseBots",
    // The magnifier, the tape menu, the GIF capture box.
    "jceNIRVANAROWS", "sbTapeSpeedError", "sbTapeWowAndFlutterAmplitude",
    "sbTapeWowAndFlutterFrequency", "jceGIFFrameInterleave", "jceGIFDelay",
    // The Kavra New page and the emulation pages.
    "bKavraNewCommentAddr", "bKavraNewDefaultToHex", "bEmulatorPanelVisible"};

// Indexed by the value of ConfigTab, so the order must follow the enum. A tab added there without
// a caption here leaves a null pointer, not a compile error.
constexpr const char* kTabCaptions[kConfigTabCount] = {
    "Assembler", "Editor", "Emulator", "Files and Backups", "Disassembler", "Miscellaneous"};

// Joins several lambdas into one callable for std::visit. Overload resolution then picks the
// lambda whose parameter matches the held pointer type; a generic auto* lambda is taken only when
// no exact one fits.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base classes from the lambdas listed in Overload{...}, whose types have no names to
// write out.
template <class... F>
Overload(F...) -> Overload<F...>;

// Gives a variant holding a pointer into M, so writing through it changes the model itself. The
// lookup result is dereferenced unchecked: every setting named in kOptions must exist in the
// schema.
SettingField fieldOf(const ConfigOption& O, WindowModel& M) {
  return FindSetting(O.setting)->field(M);
}

}  // namespace

const char* ConfigTabCaption(ConfigTab Tab) {
  return kTabCaptions[static_cast<int>(Tab)];
}

std::span<const ConfigOption> ConfigOptions() {
  return kOptions;
}

std::span<const char* const> ConfigOwnedElsewhere() {
  return kOwnedElsewhere;
}

// Compares whole names, case included, and gives null for an unknown one. The pointer leads into
// the constant table, so it stays valid for the whole run.
const ConfigOption* FindConfigOption(const std::string& Setting) {
  for (const ConfigOption& o : kOptions)
    if (Setting == o.setting) return &o;
  return nullptr;
}

// Model and Binding are kept as references and must outlive the page. build() comes last because
// it fills tabs and already reads the model.
ConfigPage::ConfigPage(WindowModel& Model, SettingsBinding& Binding, QWidget* Parent)
    : QWidget(Parent), tabs(new QTabWidget(this)), model_(Model), binding_(Binding) {
  setObjectName("ConfigPage");
  tabs->setObjectName("pcConfiguration");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs);
  build();
}

// Makes the empty tabs first, in enum order, so that a tab's index equals its ConfigTab value;
// then one pass over the table adds the controls.
void ConfigPage::build() {
  QFormLayout* forms[kConfigTabCount] = {};
  for (int t = 0; t < kConfigTabCount; ++t) {
    // Each tab scrolls, so that a small screen reaches every option.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    forms[t] = new QFormLayout(inner);
    forms[t]->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    forms[t]->setLabelAlignment(Qt::AlignLeft);
    // The inner widget has its layout before the scroll area takes it over; Qt expects this order,
    // and a layout added afterwards may leave the contents invisible.
    scroll->setWidget(inner);
    tabs->addTab(scroll, QString::fromUtf8(kTabCaptions[t]));
  }
  QHBoxLayout* lastRow = nullptr;
  QButtonGroup* radios = nullptr;
  for (const ConfigOption& o : kOptions) {
    QFormLayout* form = forms[static_cast<int>(o.tab)];
    const QString caption = QString::fromUtf8(o.caption);
    const bool radio = o.control[0] == 'r';
    // The type of the model field picks the control: bool a check box or radio button, double and
    // int a spin box, string a line edit. Another type gives null and gets no row.
    QWidget* w = std::visit(
        Overload{
            [&](bool*) -> QWidget* {
              QAbstractButton* b = radio ? static_cast<QAbstractButton*>(new QRadioButton(caption))
                                         : new QCheckBox(caption);
              if (radio) {
                if (!radios) {
                  radios = new QButtonGroup(this);
                  radios->setExclusive(true);
                }
                radios->addButton(b);
              }
              // The lambda may hold o by reference because o lies in the constant table, not in
              // the loop. With this as the context object, Qt drops the connection when the page
              // goes.
              connect(b, &QAbstractButton::toggled, this, [this, &o, radio](bool on) {
                // setChecked() emits toggled too, so without this test a refresh would write to
                // the model and run the change handlers.
                if (refreshing_) return;
                if (radio) {
                  // Of a pair of radio buttons only the one ticked acts, and
                  // it acts with the other one already off in the model.
                  if (!on) return;
                  // Clears the whole group, o's own field included, before the field of the ticked
                  // button is set. Going from rbMouseWheelFixedLines to rbMouseWheelFraction, the
                  // first button's "off" signal is ignored; the second one's "on" clears both
                  // fields, sets bMouseWheelFraction and runs one handler.
                  for (const Row& r : rows_)
                    if (r.option->control[0] == 'r')
                      *std::get<bool*>(fieldOf(*r.option, model_)) = false;
                }
                *std::get<bool*>(fieldOf(o, model_)) = on;
                // Called after the write, so that a handler reading the model finds the new value.
                changed(o);
              });
              return b;
            },
            [&](double*) -> QWidget* {
              auto* e = new QDoubleSpinBox;
              e->setRange(o.lo, o.hi);
              e->setDecimals(o.decimals);
              // With decimals shown, a click moves by 0.05, so a range from 0 to 1 takes twenty
              // steps; a whole-number field moves by 1.
              e->setSingleStep(o.decimals ? 0.05 : 1);
              connect(e, &QDoubleSpinBox::valueChanged, this, [this, &o](double v) {
                if (refreshing_) return;
                *std::get<double*>(fieldOf(o, model_)) = v;
                changed(o);
              });
              return e;
            },
            [&](int*) -> QWidget* {
              auto* e = new QSpinBox;
              // The range must be set before the signal is connected. A new spin box holds 0, and
              // a lowest value of 1 moves it to 1 at once; connected earlier, that change would
              // overwrite the model before its value was ever shown. The table keeps limits as
              // doubles for both kinds of spin box, and they are whole numbers here.
              e->setRange(static_cast<int>(o.lo), static_cast<int>(o.hi));
              connect(e, &QSpinBox::valueChanged, this, [this, &o](int v) {
                if (refreshing_) return;
                *std::get<int*>(fieldOf(o, model_)) = v;
                changed(o);
              });
              return e;
            },
            [&](std::string*) -> QWidget* {
              auto* e = new QLineEdit;
              e->setMinimumWidth(260);
              // textEdited comes from the user's typing and not from setText(), so every keystroke
              // writes the field and runs the handler.
              connect(e, &QLineEdit::textEdited, this, [this, &o](const QString& t) {
                if (refreshing_) return;
                *std::get<std::string*>(fieldOf(o, model_)) = t.toStdString();
                changed(o);
              });
              return e;
            },
            [](auto*) -> QWidget* { return nullptr; },
        },
        fieldOf(o, model_));
    if (!w) continue;
    w->setObjectName(o.control);
    // Only controls listed here are refreshed, found by control() or cleared as part of the radio
    // group.
    rows_.push_back({&o, w});
    const bool button = std::holds_alternative<bool*>(fieldOf(o, model_));
    // A row ends in a stretch, so the new control goes in at count - 1. The left code panel's row
    // starts as edit and stretch (count 2): "Address" goes in at 1, then "Text" at 2 of 3, leaving
    // the stretch last. An edit placed this way loses its caption, because no form row is added
    // for it.
    if (o.sameRow && lastRow) {
      // Before the row's closing stretch.
      lastRow->insertWidget(lastRow->count() - 1, w);
      continue;
    }
    lastRow = new QHBoxLayout;
    lastRow->addWidget(w);
    lastRow->addStretch(1);
    // A check box carries its caption; an edit's caption is the row's label.
    if (button)
      form->addRow(lastRow);
    else
      form->addRow(caption, lastRow);
  }
  // Runs once rows_ is complete. The controls take their first values here without any change
  // handler running.
  refreshFromModel();
}

void ConfigPage::changed(const ConfigOption& Option) {
  binding_.changed(Option.setting);
}

// Gives null for an unknown name and also for an option whose field type got no control.
QWidget* ConfigPage::control(const std::string& Setting) const {
  for (const Row& r : rows_)
    if (Setting == r.option->setting) return r.widget;
  return nullptr;
}

// The casts below hold because build() chose each widget by the type of the same field. Spin boxes
// clamp and round what they are given, but only on screen: a stored 0 in a field with a range from
// 1 shows as 1 while the model keeps 0 until the user edits it.
void ConfigPage::refreshFromModel() {
  refreshing_ = true;
  for (const Row& r : rows_) {
    const SettingField f = fieldOf(*r.option, model_);
    if (auto* b = std::get_if<bool*>(&f)) {
      auto* button = static_cast<QAbstractButton*>(r.widget);
      // Both radio buttons of a pair may be unticked in a stored file.
      QButtonGroup* group = button->group();
      // An exclusive group refuses to untick its ticked button, so with both fields false the old
      // tick would stay. Lifting the rule around setChecked() lets each button follow its own
      // field.
      if (group) group->setExclusive(false);
      button->setChecked(**b);
      if (group) group->setExclusive(true);
    } else if (auto* d = std::get_if<double*>(&f)) {
      static_cast<QDoubleSpinBox*>(r.widget)->setValue(**d);
    } else if (auto* i = std::get_if<int*>(&f)) {
      static_cast<QSpinBox*>(r.widget)->setValue(**i);
    } else if (auto* s = std::get_if<std::string*>(&f)) {
      static_cast<QLineEdit*>(r.widget)->setText(QString::fromStdString(**s));
    }
  }
  // Must come after the last setter; a control set later than this would count as a user's edit.
  refreshing_ = false;
}

void ConfigPage::showEditorOptions() {
  // Works because build() adds the tabs in the order of the enum.
  tabs->setCurrentIndex(static_cast<int>(ConfigTab::Editor));
}

}  // namespace tarn
