/*
 * Gives each new source editor its look and behaviour in one constructor: fonts and line sizes
 * first, then colours, then the saved and visible fields, and the key map last. A small helper
 * builds the text overrides; the rest is written straight into the inherited View and into Files.
 */
#include "ide/SourceTabsEditor.h"

#include "ide/DefaultFiles.h"

namespace tarn {

namespace {
// Underline and ParentColor are off in each override, so entries differ only in weight and colour.
TColorOverride Ov(bool Bold, TColor Colour) {
  TColorOverride o;
  o.Bold = Bold;
  o.Color = Colour;
  o.Underline = false;
  o.ParentColor = false;
  return o;
}
}  // namespace

SourceEditor::SourceEditor(QWidget* Parent) : TQelEditor(Parent) {
  TFixedFont text;
  text.Name = "Courier New";
  text.Size = 12;
  SetTextFont(text);
  // Starting from a copy keeps both fonts on the same face; only the size differs, 5 against 12.
  TFixedFont zoom = text;
  zoom.Size = 5;
  SetZoomFont(zoom);
  SetVertSize(18);
  SetHorzSize(18);

  View.FUserWidthChars = 32;
  SetMarginColor(clBtnFace);
  SetMarginLineColor(0xD8D8D8);
  SetMarginLine2Color(0xF8F8F8);
  View.SetBackgroundColour(0xFFFFFF);
  View.SetRunColor(0xFFFF00);
  View.SetMarkedColor(0xE8E8FF);
  View.SetEditLineColor(0xF8F8F8);

  // This must be a reference: the overrides below have to land in View itself, not in a copy.
  TFixedFontColours& c = View.TextFont;
  c.OvToken = Ov(true, 0x000000);
  c.OvIdent = Ov(false, 0x000000);
  c.OvComment = Ov(false, 0x800000);
  c.OvConstant = Ov(false, 0x000000);
  c.OvLineNo = Ov(true, 0x000000);
  c.OvMarker = Ov(true, 0x000000);
  c.OvError = Ov(true, 0x0000FF);
  c.OvTime = Ov(false, 0x000000);
  c.OvSession = Ov(false, 0x800000);
  c.OvUser = Ov(true, 0x800000);
  c.OvUser2 = Ov(true, 0x800000);
  c.OvOverlay = Ov(false, 0x800000);
  View.CopyTextAttributesToZoom();

  Files.SaveOptions = DocumentStatus | DocumentTabs | DocumentSelection | DocumentUser |
                      LineTimeDate | LineSession | LineFlags | LineMarks | LineUser | LineErrors;
  View.FVisibleFields = FieldBit(vfMarkers) | FieldBit(vfLine) | FieldBit(vfError) |
                        FieldBit(vfChars) | FieldBit(vfVoid) | FieldBit(vfUser2);
  View.FEditOptions = eoShowCollapsed | eoInsertMode | eoErrorLine | eoErrorOverwrite;
  View.FUser2Width = 20;

  // A key map that does not load leaves the built-in keys in place.
  KeyMap.LoadDefKeys(ProgramDataFolder() + "/keymap.dat");
}

}  // namespace tarn
