/*
 * Applies the window's appearance settings to every source editor and passes the rest on through
 * callbacks. A colour number is first sorted into a target by range, which decides whether an
 * editor's font colours, its frame or a callback receives it. The other setters read the window
 * model or their arguments and push the result to each editor from the Editors callback. The
 * callbacks may be unset; without Editors the list is simply empty.
 */
#include "ide/EditorOptions.h"

#include <cmath>

#include "editor/qt/QelEditor.h"
#include "window/WindowModel.h"

namespace tarn {

// The ranges have gaps, and a number in one belongs to nothing: 11 is a syntax colour, 12..15 give
// None, and 16 is a memory panel colour.
ColourTarget ColourTargetOf(int Index) {
  if (Index >= 0 && Index <= 11) return ColourTarget::Syntax;
  if (Index >= 16 && Index <= 21) return ColourTarget::MemoryPanels;
  if (Index >= 100 && Index <= 103) return ColourTarget::KavraMemos;
  if (Index >= 249 && Index <= 255) return ColourTarget::EditorFrame;
  if (Index >= 300 && Index <= 303) return ColourTarget::Terminal;
  return ColourTarget::None;
}

namespace {

// The position in the table is the colour number, so the order must not change: 4 is OvLineNo, 11
// is OvOverlay. Index is not checked here; the caller gets here only after ColourTargetOf has
// confirmed 0..11.
TColorOverride& syntaxColour(TFixedFontColours& F, int Index) {
  TColorOverride* const table[12] = {&F.OvToken,  &F.OvIdent,  &F.OvComment, &F.OvConstant,
                                     &F.OvLineNo, &F.OvMarker, &F.OvError,   &F.OvUser,
                                     &F.OvUser2,  &F.OvTime,   &F.OvSession, &F.OvOverlay};
  return *table[Index];
}

void setOverride(TColorOverride& O, uint32_t Colour, bool Bold) {
  O.Color = Colour;
  O.Bold = Bold;
  O.ParentColor = false;
}

void setFrameColour(TQelEditor& E, int Index, uint32_t Colour) {
  switch (Index) {
    case 249:
      E.View.SetMarkedColor(Colour);
      break;
    case 250:
      E.SetMarginLineColor(Colour);
      break;
    case 251:
      E.SetMarginLine2Color(Colour);
      break;
    case 252:
      E.View.SetRunColor(Colour);
      break;
    case 253:
      E.View.SetEditLineColor(Colour);
      break;
    case 254:
      E.SetMarginColor(Colour);
      break;
    // Within the range 249..255 only 255, the background, is left for this branch.
    default:
      E.View.SetBackgroundColour(Colour);
      break;
  }
}

}  // namespace

std::vector<TQelEditor*> EditorOptions::editors() const {
  return Editors ? Editors() : std::vector<TQelEditor*>{};
}

void EditorOptions::SetEditorColours(int Index, uint32_t Colour, bool Bold) {
  const ColourTarget target = ColourTargetOf(Index);
  for (TQelEditor* e : editors()) {
    switch (target) {
      case ColourTarget::Syntax:
        setOverride(syntaxColour(e->View.TextFont, Index), Colour, Bold);
        break;
      case ColourTarget::EditorFrame:
        setFrameColour(*e, Index, Colour);
        break;
      case ColourTarget::KavraMemos:
        if (SetMemoColour) SetMemoColour(Index, Colour);
        break;
      case ColourTarget::Terminal:
        if (SetTerminalColour) SetTerminalColour(Index, Colour);
        break;
      default:
        break;
    }
    e->View.CopyTextAttributesToZoom();
    e->update();
  }
  // Done once after the loop, so the panels take the colour even when no editor exists.
  if (target == ColourTarget::MemoryPanels && SetMemoryPanelColours)
    SetMemoryPanelColours(Index, Colour, Bold);
}

// Red sits in the lowest byte: r 1, g 2, b 3 give 1 + 512 + 196608 = 197121. The three draws are
// separate statements because the order of calls within one expression is not fixed, and a given
// generator state should yield the same colour everywhere.
uint32_t EditorOptions::randomColour() {
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  const uint32_t r = byte(Random);
  const uint32_t g = byte(Random);
  const uint32_t b = byte(Random);
  return r + 256 * g + 65536 * b;
}

// The colours are drawn inside the loop, so each editor gets a scheme of its own. Boldness is not
// random but fixed per entry in the table, and the marked-line colour is left as it was.
void EditorOptions::mnuGambleClick() {
  for (TQelEditor* e : editors()) {
    TFixedFontColours& f = e->View.TextFont;
    const struct {
      TColorOverride* o;
      bool bold;
    } order[] = {{&f.OvToken, true},     {&f.OvIdent, false}, {&f.OvComment, false},
                 {&f.OvConstant, false}, {&f.OvLineNo, true}, {&f.OvMarker, true},
                 {&f.OvError, true},     {&f.OvTime, false},  {&f.OvSession, false},
                 {&f.OvUser, true},      {&f.OvUser2, true},  {&f.OvOverlay, false}};
    for (const auto& s : order) setOverride(*s.o, randomColour(), s.bold);
    e->SetMarginLineColor(randomColour());
    e->SetMarginLine2Color(randomColour());
    e->View.SetRunColor(randomColour());
    e->View.SetEditLineColor(randomColour());
    e->SetMarginColor(randomColour());
    e->View.SetBackgroundColour(randomColour());
    e->update();
  }
}

void EditorOptions::SetEditorFont(const std::string& Name, int Size) {
  for (TQelEditor* e : editors()) {
    // Starts from a copy of the editor's present font, so that whatever it holds besides name and
    // size is kept.
    TFixedFont f = e->FTextFont;
    f.Name = Name;
    f.Size = Size;
    e->SetTextFont(f);
  }
  model_.EditorFontName = Name;
  model_.EditorFontSize = Size;
  if (SetMemoFonts) SetMemoFonts(Name, Size);
}

void EditorOptions::jcePaddingWidthChange() {
  const int padding = SafeTrunc(model_.jcePaddingWidth);
  for (TQelEditor* e : editors()) e->SetPaddingXPerChar(padding);
}

// Both panels are sent again whichever side was edited; false is the left one, true the right.
void EditorOptions::jceHexPanelLHS_BPLChange() {
  if (!SetHexPanel) return;
  SetHexPanel(false, SafeTrunc(model_.jceHexPanelLHS_BPL), model_.cbHexPanelLHS_Address,
              model_.cbHexPanelLHS_Text);
  SetHexPanel(true, SafeTrunc(model_.jceHexPanelRHS_BPL), model_.cbHexPanelRHS_Address,
              model_.cbHexPanelRHS_Text);
}

void EditorOptions::jceTTR_LabelChange() {
  TTR_LabelWidth = SafeTrunc(model_.jceTTR_Label);
  // The sum is converted as a whole and the width then found by subtraction, so label width plus
  // instruction width equals the column exactly, even when the edits hold fractions. Label 24 and
  // instruction 32 give column 56 and width 32.
  TTR_InstructionColumn = SafeTrunc(model_.jceTTR_Label + model_.jceTTR_Instruction);
  TTR_InstructionWidth = TTR_InstructionColumn - TTR_LabelWidth;
}

void EditorOptions::SetEditorFormattedStrings(bool B) {
  FbEditorsUseFormattedStrings = B;
  for (TQelEditor* e : editors()) e->View.SetFormattedStrings(B);
}

void EditorOptions::cbSupportStringEscapesClick() {
  SetEditorFormattedStrings(model_.cbSupportStringEscapes);
}

std::string EditorOptions::btnAssembleEmuCaption() const {
  return model_.cbThenEmulateNotTorvex ? "Assemble then Torvex" : "Assemble then Emulate";
}

}  // namespace tarn
