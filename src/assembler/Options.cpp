#include "assembler/Options.h"

#include <algorithm>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/ErrorCodes.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// The assemble panel's height as designed; option controls on it sit below
// this strip.
constexpr int32_t kDesignPanelHeight = 51;
// The farthest a control may sit from its panel's corner, and the most an
// OPTIONSIZE may add to the panel: beyond this no window can show it, and
// the sums that place a control's parts stay far inside 32 bits.
constexpr int32_t kMaxOptionPlace = 32767;

bool onPanel(int32_t V) {
  return V >= 0 && V <= kMaxOptionPlace;
}

// A width from a caption's text, held where a window can draw it.
int32_t shownWidth(int64_t W) {
  return static_cast<int32_t>(std::clamp<int64_t>(W, 0, kMaxOptionPlace));
}

struct OptionDef {
  const char* name;
  int32_t created;
  int32_t* SourceOptions::*ref;
};

// In the order of their creation, with the value each is created with.
constexpr OptionDef kOptions[] = {
    {"qoStrict", 0, &SourceOptions::qoStrict},
    {"qoStrictSyntax", 0, &SourceOptions::qoStrictSyntax},
    {"qoCheckORG", 0, &SourceOptions::qoCheckORG},
    {"qoAllowFloatingLabels", 0, &SourceOptions::qoAllowFloatingLabels},
    {"qoWarnLeadingZero", 1, &SourceOptions::qoWarnLeadingZero},
    {"qoWarnFlow", 1, &SourceOptions::qoWarnFlow},
    {"qoStringIndexFromZero", 0, &SourceOptions::qoStringIndexFromZero},
    {"qoLogicOperatorsHighPri", 1, &SourceOptions::qoLogicOperatorsHighPri},
    {"qoSupportStringEscapes", 1, &SourceOptions::qoSupportStringEscapes},
    {"qoSupportNext", 0, &SourceOptions::qoSupportNext},
    {"qoTorvexNotEmulate", 0, &SourceOptions::qoTorvexNotEmulate},
    {"qoSimpleDisplacementCalc", 0, &SourceOptions::qoSimpleDisplacementCalc},
    {"qoConstData", 1, &SourceOptions::qoConstData},
    {"qoDebug", 0, &SourceOptions::qoDebug},
    {"qoSpectrumFloats", 1, &SourceOptions::qoSpectrumFloats},
    {"qoSpinnish", 0, &SourceOptions::qoSpinnish},
};

}  // namespace

// ---------------------------------------------------------------------------
// Predefined symbols

void OptionManager::DefinePredefinedSymbols() {
  SymbolTable& sym = asm_.symbols;
  WindowModel& model = asm_.model;
  SourceOptions& opt = asm_.options;

  for (const char* n : {"true", "TRUE"}) sym.DefinePredefinedConstant(n, 1);
  for (const char* n : {"false", "FALSE"}) sym.DefinePredefinedConstant(n, 0);
  for (const char* n : {"tarnz80", "TARNZ80"}) sym.DefinePredefinedConstant(n, 1);
  for (const char* n : {"tarnver", "TARNVER"}) sym.DefinePredefinedConstant(n, 87);
  // The highest data-breakpoint number.
  for (const char* n : {"tarnmaxdatabreakpoint", "TARNMAXDATABREAKPOINT"})
    sym.DefinePredefinedConstant(n, 14);
  for (const char* n : {"tarnide", "TARNIDE"}) sym.DefinePredefinedConstant(n, 1);
  for (const char* n : {"timestr", "TIMESTR"})
    sym.DefinePredefinedString(n, asm_.driver.TimeString);
  const std::string& exeDir = asm_.driver.ExeDir;
  const std::string srcDir = SourceFolder(asm_.window.sources());
  for (const char* n : {"TARNEXECDIR", "tarnexecdir"}) sym.DefinePredefinedString(n, exeDir);
  for (const char* n : {"TARNSRCDIR", "tarnsrcdir"}) sym.DefinePredefinedString(n, srcDir);
  for (const char* n : {"TARN_EXEC_DIR", "tarn_exec_dir", "Tarn_exec_dir"})
    sym.DefinePredefinedString(n, exeDir);
  for (const char* n : {"TARN_SRC_DIR", "tarn_src_dir", "Tarn_src_dir"})
    sym.DefinePredefinedString(n, srcDir);
  sym.DefinePredefinedIntVariable("Tarn_cpm_sec_per_track", 128);
  sym.DefinePredefinedIntVariable("Tarn_cpm_sec_per_block", 32);
  sym.DefinePredefinedIntVariable("Tarn_cpm_blocks_per_disk", 2048);
  sym.DefinePredefinedIntVariable("Tarn_cpm_dir_cnt", 512);
  sym.DefinePredefinedIntVariable("Tarn_cpm_res_tracks_0", 1);
  sym.DefinePredefinedIntVariable("Tarn_cpm_res_tracks_x", 0);
  sym.DefinePredefinedIntVariable("Tarn_cpm_disk_cnt", 8);
  sym.DefinePredefinedIntVariable("Tarn_cpm_user", 0);
  sym.DefinePredefinedIntVariable("Tarn_torvex_baud",
                                  static_cast<int32_t>(SafeRound(model.jceKeloBaud)));

  for (const OptionDef& o : kOptions) {
    sym.DefinePredefinedIntVariable(o.name, o.created);
    // The record stays where it is for the whole assembly, so readers may
    // hold on to its integer. A name the source has taken for something
    // else leaves the option on the fallback rather than on a foreign value.
    TRec* rec = sym.PendingLabel;
    if (rec && rec->Mode == T_VarVal) opt.*(o.ref) = rec->Val.intRef();
  }

  *opt.qoWarnLeadingZero = model.cbSilentLeadingZero ? 0 : 1;
  *opt.qoCheckORG = model.cbORG_Change ? 1 : 0;
  *opt.qoWarnFlow = model.cbExecutingChecks ? 0 : 1;
  *opt.qoAllowFloatingLabels = model.cbAllowFloatingLabels ? 1 : 0;
  *opt.qoStringIndexFromZero = model.cbStringIndexFromZero ? 1 : 0;
  *opt.qoLogicOperatorsHighPri =
      model.cbLogicOperatorHighPriority ? kLogicOperatorsHighPriFromWindow : 0;
  *opt.qoStrict = *opt.qoStrictSyntax = model.cbStrictMode ? 1 : 0;
  *opt.qoSupportStringEscapes = model.cbSupportStringEscapes ? 1 : 0;
  *opt.qoTorvexNotEmulate = model.cbThenEmulateNotTorvex ? 1 : 0;
  *opt.qoSimpleDisplacementCalc = model.cbSimpleDisplacementCalc ? 1 : 0;

  sym.DefinePredefinedStringVariable("tarn_cpm_drives", model.eCPM_Path);
  const int32_t heavenOrHell = model.bHeavenOrHell ? 1 : 0;
  sym.DefinePredefinedConstant("bTarnRunningInHeaven", heavenOrHell);
  sym.DefinePredefinedConstant("bTarnRunningInHell", heavenOrHell);

  // Defining goes through the pending label; none may reach the first line.
  sym.PendingLabel = nullptr;
}

// ---------------------------------------------------------------------------
// The option list across assemblies

void OptionManager::ClearOptionReferences() {
  for (OptionControl& c : asm_.model.OptionControls.controls) c.bReferenced = false;
}

void OptionManager::FreeUnreferencedOptions() {
  OptionControlList& list = asm_.model.OptionControls;
  list.bOptionsOnAssemblePanel = false;
  const auto before = list.controls.size();
  list.controls.remove_if([](const OptionControl& c) { return !c.bReferenced; });
  if (list.controls.size() != before) list.changed();
}

void OptionManager::FreeOptionComponents() {
  WindowModel& model = asm_.model;
  model.OptionControls.controls.clear();
  model.tsOptionsVisible = false;
  SetAssemblePanelHeight(kDesignPanelHeight);
  model.OptionControls.bOptionsOnAssemblePanel = false;
  model.OptionControls.changed();
}

std::string OptionManager::OptionKeyText(const std::string& LabelName, int32_t X, int32_t Y,
                                         const std::string& Caption, const char* Kind) const {
  const WindowModel& model = asm_.model;
  std::string key = LabelName + hex8(model.gbAssembleHeight) + hex8(X) + hex8(Y) + Caption + Kind;
  if (model.OptionControls.bOptionsOnAssemblePanel) key = "[UAP]" + key;
  return key;
}

bool OptionManager::FindOptionComponent(const std::string& Key, OptionControl*& Comp) {
  for (OptionControl& c : asm_.model.OptionControls.controls) {
    if (c.Name == Key) {
      c.bReferenced = true;
      Comp = &c;
      return true;
    }
  }
  Comp = nullptr;
  return false;
}

void OptionManager::SetAssemblePanelHeight(int32_t H) {
  WindowModel& model = asm_.model;
  const int32_t d = model.gbAssembleHeight - H;
  if (d == 0) return;
  model.pcTarnHeight += d;
  model.Splitter1Top += d;
  model.gbAssembleHeight = H;
  model.OptionControls.changed();
}

// ---------------------------------------------------------------------------
// Statements

void OptionManager::Directive_OptionBool() {
  optionStatement(OptionKind::Bool);
}
void OptionManager::Directive_OptionInt() {
  optionStatement(OptionKind::Int);
}
void OptionManager::Directive_OptionFloat() {
  optionStatement(OptionKind::Float);
}
void OptionManager::Directive_OptionList() {
  optionStatement(OptionKind::List);
}

void OptionManager::Directive_OptionSize() {
  const int32_t n = asm_.eval.EvalInteger();
  if (!onPanel(n)) {
    asm_.report.ReportError(Range_Error);
    return;
  }
  asm_.model.OptionControls.bOptionsOnAssemblePanel = true;
  SetAssemblePanelHeight(n + kDesignPanelHeight);
}

// The commas between the operands; a missing one is a syntax error.
bool OptionManager::comma(bool bConsume) {
  Lexer& lx = asm_.lexer;
  if (!lx.AtComma()) {
    asm_.report.ReportError(Syntax_Error);
    return false;
  }
  if (bConsume) lx.SkipComma();
  return true;
}

void OptionManager::optionStatement(OptionKind Kind) {
  SymbolTable& sym = asm_.symbols;
  Evaluator& ev = asm_.eval;
  Lexer& lx = asm_.lexer;
  TRec* label = sym.PendingLabel;
  if (!label) {
    asm_.report.ReportError(Syntax_Error);
    return;
  }
  // Once the label is taken, a statement that fails leaves it undefined.
  sym.PendingLabel = nullptr;

  const int32_t x = ev.EvalInteger();
  if (!comma(true)) return;
  const int32_t y = ev.EvalInteger();
  if (!comma(true)) return;
  const std::string caption = ev.EvalString();
  if (!comma(Kind != OptionKind::List)) return;
  int32_t defaultInt = 0;
  long double defaultFloat = 0;
  if (Kind == OptionKind::Float) {
    defaultFloat = ev.EvalFloat();
  } else if (Kind != OptionKind::List) {
    defaultInt = ev.EvalInteger();
  }
  if (!onPanel(x) || !onPanel(y)) {
    asm_.report.ReportError(Range_Error);
    return;
  }

  static constexpr const char* kKindWords[] = {"BOOLEAN", "NUM", "FLOAT", "LIST"};
  const std::string key =
      OptionKeyText(label->Name, x, y, caption, kKindWords[static_cast<int>(Kind)]);

  OptionControl* c = nullptr;
  int32_t intValue = 0;
  long double floatValue = 0;
  if (FindOptionComponent(key, c)) {
    switch (Kind) {
      case OptionKind::Bool:
        intValue = c->Checked ? 1 : 0;
        break;
      case OptionKind::Int:
        intValue = static_cast<int32_t>(SafeRound(c->Value));
        break;
      case OptionKind::Float:
        floatValue = c->Value;
        break;
      case OptionKind::List: {
        while (lx.AtComma()) {
          lx.SkipComma();
          ev.EvalString();
        }
        const int n = static_cast<int>(c->Items.size());
        intValue = c->ItemIndex >= 0 && c->ItemIndex < n ? c->ItemIndex : -1;
        break;
      }
    }
  } else {
    OptionControl& made = createControl(Kind, key, caption, x, y);
    switch (Kind) {
      case OptionKind::Bool:
        made.Checked = defaultInt != 0;
        intValue = defaultInt;
        break;
      case OptionKind::Int:
        made.Value = defaultInt;
        intValue = defaultInt;
        break;
      case OptionKind::Float:
        made.Value = defaultFloat;
        floatValue = defaultFloat;
        break;
      case OptionKind::List: {
        const OptionControlList& list = asm_.model.OptionControls;
        int64_t widest = 0;
        while (lx.AtComma()) {
          lx.SkipComma();
          made.Items.push_back(ev.EvalString());
          widest = std::max<int64_t>(widest, list.textWidth(made.Items.back()));
        }
        made.Width = shownWidth(widest * 105 / 100 + 25);
        made.LabelLeft = made.Left + made.Width + 14;
        made.ItemIndex = 0;
        intValue = 0;
        break;
      }
    }
    asm_.model.OptionControls.changed();
  }

  if (Kind == OptionKind::Float) {
    sym.DefineFloatConstant(label, floatValue);
  } else {
    sym.DefineLabel(label, intValue);
  }
}

OptionControl& OptionManager::createControl(OptionKind Kind, const std::string& Key,
                                            const std::string& Caption, int32_t X, int32_t Y) {
  WindowModel& model = asm_.model;
  OptionControlList& list = model.OptionControls;
  const bool onPanel = list.bOptionsOnAssemblePanel;
  list.controls.emplace_front();
  OptionControl& c = list.controls.front();
  c.Name = Key;
  c.bReferenced = true;
  c.bOnAssemblePanel = onPanel;
  c.Caption = Caption;
  model.tsOptionsVisible = !onPanel;

  if (onPanel) {
    if (X == 0 && Y == 0) {
      X = 1080;
      Y = Kind == OptionKind::List ? 14 : 16;
    } else {
      Y += kDesignPanelHeight;
    }
  }
  c.Left = X;
  c.Top = Y;
  c.LabelTop = Y + 2;
  switch (Kind) {
    case OptionKind::Bool:
      c.kind = OptionControl::Kind::Bool;
      c.Width = shownWidth(static_cast<int64_t>(list.textWidth(Caption)) + 20);
      break;
    case OptionKind::Int:
      c.kind = OptionControl::Kind::Num;
      c.DisplayFormat = ",0";
      c.Width = 100;
      c.LabelLeft = X + 114;
      break;
    case OptionKind::Float:
      c.kind = OptionControl::Kind::Float;
      c.DisplayFormat = ",0.##########";
      c.DecimalPlaces = 10;
      c.Width = 100;
      c.LabelLeft = X + 114;
      break;
    case OptionKind::List:
      // Width and label place follow from the items.
      c.kind = OptionControl::Kind::List;
      break;
  }
  return c;
}

}  // namespace tarn
