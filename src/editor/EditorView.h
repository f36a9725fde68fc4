#pragma once
// The editor's view of one document and every command that acts on it:
// which lines folding leaves shown, the top line and the cursor, the
// mapping between character cells and pixels, cursor movement, editing,
// the clipboard, selection, folding, markers and navigation, the search
// engine, and the host's marks (run line, overlay, line messages). It
// knows the screen only through the metrics it is given (cell size, rows
// and columns shown), so it runs without a display; painting and the
// window belong to the layer above.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Clipboard.h"
#include "editor/EditorDocument.h"
#include "editor/EditorStrings.h"
#include "editor/SystemColours.h"

namespace tarn {

// Shift state of a key, as the key map numbers it.
inline constexpr uint8_t ssShift = 1;
inline constexpr uint8_t ssAlt = 2;
inline constexpr uint8_t ssCtrl = 4;

enum TEditOption : uint8_t {
  eoShowCollapsed = 1,
  eoInsertMode = 2,
  eoReadOnly = 4,
  eoErrorLine = 8,
  eoErrorOverwrite = 16,
};
using TEditOptions = uint8_t;

enum TTabMode : uint8_t { Default, Fixed, Variable, Auto };

// Margin columns and the text area, in this order.
enum TVisibleField : uint8_t {
  vfMarkers,
  vfTime,
  vfDate,
  vfLine,
  vfError,
  vfChars,
  vfVoid,
  vfSession,
  vfAuthor,
  vfUser,
  vfDebug,
  vfUser2,
  vfNone,
};
using TVisibleFields = uint16_t;
inline constexpr TVisibleFields FieldBit(TVisibleField F) {
  return static_cast<TVisibleFields>(1u << F);
}

enum TFindAction : uint8_t { DoSearch, DoReplace };
enum TFindCase : uint8_t { NoMatchCase, MatchCase };
enum TFindDirection : uint8_t { FindForward, FindReverse };
enum TFindLine : uint8_t { AtStart, AnyWhere };
enum TFindMatch : uint8_t { FindasString, FindasExpression };
enum TFindScope : uint8_t { FromCursor, FromStart, Selection };

struct TFindOptions {
  TFindAction fa = DoSearch;
  TFindCase fc = NoMatchCase;
  TFindDirection fd = FindForward;
  TFindLine fl = AnyWhere;
  TFindMatch fm = FindasString;
  TFindScope fs = FromStart;
  bool Prompt = true;
  bool Whole = false;
  bool Visible = false;
};

enum TFindNextReason : uint8_t {
  fnrFind = 0,
  fnrError = 1,
  fnrMarker = 2,
  fnrUserMsg = 3,
  fnrUser2 = 4,
};

struct TColorOverride {
  TColor Color = 0;
  bool Bold = false;
  bool Underline = false;
  bool ParentColor = true;
};

// The colours of one font setting; the font itself is the window layer's.
struct TFixedFontColours {
  TColor Color = clWindowText;
  TColorOverride OvIdent, OvToken, OvError, OvConstant, OvComment, OvMarker, OvTime, OvSession,
      OvLineNo, OvUser, OvUser2, OvOverlay;
};

// One margin column's pixel edges, laid out by the painter.
struct TMarginColumn {
  int32_t lhs = 0;
  int32_t rhs = 0;
};

class EditorView : public DocumentObserver {
 public:
  explicit EditorView(EditorDocument& Document);
  ~EditorView() override;
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  EditorDocument& Doc;

  // ---- Metrics (the painter's, injected) --------------------------------
  // Cell width and text-row height in pixels, the columns and rows that fit.
  // The first call stands for the first paint: the view becomes valid.
  void SetMetrics(int CellWidth, int RowHeight, int Columns, int Rows);
  int32_t FSizeX = 0, FSizeY = 0, FCombinedSizeY = 0;
  int32_t CountX = 0, CountY = 0;
  int32_t LMarg = 0;
  std::array<TMarginColumn, vfNone + 1> MarginColumns{};
  bool HadPaintMessageF = false;

  // ---- View state -------------------------------------------------------
  int FDataV = 0;
  int FPage = 1;
  int FnVisible = 0;
  int FNestLvl = 0;
  int FScrollThresh = 3;
  int FScrollPos = 0;
  bool FFixedScrollPos = false;
  bool UpdateFlag = false;
  uint8_t KeyShift = 0;
  TEditOptions FEditOptions = eoInsertMode | eoErrorLine | eoErrorOverwrite;
  TSelectionType FSelectMode = stStandard;
  TVisibleFields FVisibleFields = FieldBit(vfMarkers) | FieldBit(vfLine) | FieldBit(vfChars);
  bool* pInsertModeF = nullptr;
  bool* pZoomedModeF = nullptr;
  bool* pFollowRunLine = nullptr;
  TTabMode FTabMode = Fixed;
  int FTabWidth = 8;
  int* FpTabWidth = nullptr;
  std::string FTabLine;
  EditorClipboard* Clipboard = nullptr;

  // Counts every repaint asked for; a host paints on OnRepaint.
  int RepaintCount = 0;
  std::function<void()> OnRepaint;
  void Repaint();

  // ---- Line access ------------------------------------------------------
  bool IsValidLine(int Line) const { return Doc.IsValidLine(Line); }
  std::string GetLineText(int Line) const { return Doc.GetLineText(Line); }
  void SetLineText(int Line, std::string_view S) { Doc.SetLineText(Line, S); }
  void AddLine(std::string_view S, bool QuickF = false);
  int GetNextLine(int Line) const;
  int GetPrevLine(int Line) const;
  int GetNextVLine(int Line) const;
  int GetPrevVLine(int Line) const;
  int GetNextVLineScr(int Line) const;
  int GetPrevVLineScr(int Line) const;
  int GetVLine(int V) const;
  int LastShownLine() const;
  void SetCurrLine(int Line);
  void SetFirstSLine(int Line);
  int FCurr() const { return Doc.FCurr; }
  TUndoViewRec& FView() { return Doc.FView; }
  const TUndoViewRec& FView() const { return Doc.FView; }

  // ---- View -------------------------------------------------------------
  void UpdateView();
  void CheckCursor(bool bShowEditor);
  void CheckCursorDuringEditing() { CheckCursor(true); }
  void GuaranteeLineIsVisible(int Line);
  void ShiftViewToFixedPos();
  void SetScrollPos(int Pos);
  int ScrollPos() const { return FScrollPos; }
  // Cell (cx, visible line cy) to pixels; the same line numbering as
  // ScreenToFieldXY gives.
  void CharToScreenXY(int cx, int cy, int& sX, int& sY) const;
  // Cell (cx, document line) to pixels, through the line's visible number.
  void LineToScreenXY(int cx, int Line, int& sX, int& sY) const;
  void ScreenToFieldXY(int sX, int sY, int& X, int& Y, TVisibleField& F) const;
  void MoveToXY(int X, int Y);
  void MoveToVXY(int X, int Y);

  // ---- Cursor commands --------------------------------------------------
  void CursorUp();
  void CursorDown();
  void CursorLeft();
  void CursorRight();
  void PageUp();
  void PageDown();
  void WordLeft();
  void WordRight();
  void MoveToSOL();
  void MoveToEOL();
  void MoveToSOF();
  void MoveToEOF();
  void InsertOn();
  void InsertOff();
  void InsertFlip();
  void SetVariTabs();
  bool InsertMode() const;
  int TabWidth() const { return FpTabWidth ? *FpTabWidth : FTabWidth; }
  void SetTabWidth(int W);
  // The tab stop after column C of the cursor line.
  int NextTabStop(int C) const;

  // ---- Editing commands -------------------------------------------------
  bool Editable() const { return !(FEditOptions & eoReadOnly) && !Doc.FReadOnly; }
  void InsertChar(char Key);
  void InsertText(std::string_view S);
  void TabForward();
  void TabBackward();
  void SplitLine();
  void CombineLine();
  void DeleteLine();
  void DupLine();
  void Carret();
  void Backspace();
  void DeleteChar();
  bool DeleteBlock();
  void DeleteBlockProc() { DeleteBlock(); }
  void DeleteCmd();
  void CopyToClip();
  void CutToClip();
  void CopyFromClip();
  void Undo();
  void Redo();
  void DoNothing() {}

  // Progress of long operations (0..255, 0 at the end).
  std::function<void(int)> OnShowProgress;
  std::function<void()> OnActivity;

  // ---- Selection --------------------------------------------------------
  bool Selected(int X1, int Y1, int X2, int Y2) const;
  bool HasSelection() const;
  void SetSelect(int X1, int Y1, int X2, int Y2);
  void ClearSelect();
  void StartSelect();
  void UpdateSelect();
  void SelectWord();
  void SelectLine();
  void SelectBlock();
  void SelectAll();
  void SetSelectMode(TSelectionType M);
  void SelectModeStandard() { SetSelectMode(stStandard); }
  void SelectModeColumn() { SetSelectMode(stColumn); }
  void SelectModeLine() { SetSelectMode(stLine); }
  void SelectModeNext();
  // The selection columns of line n for the current corners and mode.
  void SelectionColumns(int n, int& bSel, int& eSel) const;

  // ---- Folding ----------------------------------------------------------
  void SetNestLevel(int Level);
  void Expand();
  void ExpandAll();
  void Collapse();

  // ---- Markers and tool events -----------------------------------------
  void SetMarker(int Mark);
  void GotoMarker(int Mark);
  void SetGeneralMarker() { SetMarker(255); }
  void EraseMarker() { SetMarker(0); }
  // Marker 0..15 as the key map names them.
  void SetMarkerN(int N) { SetMarker(N == 0 ? 16 : N); }
  void GotoMarkerN(int N) { GotoMarker(N == 0 ? 16 : N); }
  void ToolEvent(int Event);
  std::function<void(EditorView&, int)> OnToolEvent;

  // ---- Navigation -------------------------------------------------------
  using LinePredicate = bool (*)(const TLine&);
  void MoveDownToNextMarker() { MoveDownToNextMarkerFrom(false, FCurr()); }
  void MoveDownToNextMarkerCtrl() { MoveDownToNextMarkerFrom(true, FCurr()); }
  void MoveDownToNextMarkerFrom(bool bCtrl, int L);
  void MoveDownToNextMarkerFromStart(bool bCtrl) { MoveDownToNextMarkerFrom(bCtrl, 0); }
  void MoveUpToNextMarker() { MoveUpToNextMarkerFrom(false, FCurr()); }
  void MoveUpToNextMarkerCtrl() { MoveUpToNextMarkerFrom(true, FCurr()); }
  void MoveUpToNextMarkerFrom(bool bCtrl, int L);
  void MoveUpToNextMarkerFromEnd(bool bCtrl) { MoveUpToNextMarkerFrom(bCtrl, 0); }
  void MoveDownToNextError() { MoveDownToNextErrorFrom(false, FCurr()); }
  void MoveDownToNextErrorCtrl() { MoveDownToNextErrorFrom(true, FCurr()); }
  void MoveDownToNextErrorFrom(bool bCtrl, int L);
  void MoveDownToNextErrorFromStart(bool bCtrl) { MoveDownToNextErrorFrom(bCtrl, 0); }
  void MoveUpToNextError() { MoveUpToNextErrorFrom(false, FCurr()); }
  void MoveUpToNextErrorCtrl() { MoveUpToNextErrorFrom(true, FCurr()); }
  void MoveUpToNextErrorFrom(bool bCtrl, int L);
  void MoveUpToNextErrorFromEnd(bool bCtrl) { MoveUpToNextErrorFrom(bCtrl, 0); }
  void MoveDownToNextUserMsg() { MoveDownToNextUserMsgFrom(false, FCurr()); }
  void MoveDownToNextUserMsgCtrl() { MoveDownToNextUserMsgFrom(true, FCurr()); }
  void MoveDownToNextUserMsgFrom(bool bCtrl, int L);
  void MoveDownToNextUserMsgFromStart(bool bCtrl) { MoveDownToNextUserMsgFrom(bCtrl, 0); }
  void MoveUpToNextUserMsg() { MoveUpToNextUserMsgFrom(false, FCurr()); }
  void MoveUpToNextUserMsgCtrl() { MoveUpToNextUserMsgFrom(true, FCurr()); }
  void MoveUpToNextUserMsgFrom(bool bCtrl, int L);
  void MoveUpToNextUserMsgFromEnd(bool bCtrl) { MoveUpToNextUserMsgFrom(bCtrl, 0); }
  void MoveDownToNextUser2() { MoveDownToNextUser2From(false, FCurr()); }
  void MoveDownToNextUser2Ctrl() { MoveDownToNextUser2From(true, FCurr()); }
  void MoveDownToNextUser2From(bool bCtrl, int L);
  void MoveDownToNextUser2FromStart(bool bCtrl) { MoveDownToNextUser2From(bCtrl, 0); }
  void MoveUpToNextUser2() { MoveUpToNextUser2From(false, FCurr()); }
  void MoveUpToNextUser2Ctrl() { MoveUpToNextUser2From(true, FCurr()); }
  void MoveUpToNextUser2From(bool bCtrl, int L);
  void MoveUpToNextUser2FromEnd(bool bCtrl) { MoveUpToNextUser2From(bCtrl, 0); }
  void MoveUpToSameSession();
  void MoveDownToSameSession();
  void MoveUpToNextSession();
  void MoveDownToNextSession();
  void MoveUpToNextTime();
  void MoveDownToNextTime();
  void MoveUpToNextAuthor();
  void MoveDownToNextAuthor();

  std::function<void(EditorView&)> OnFindFound;
  std::function<void(EditorView&, TFindNextReason)> OnFindNextDoc;
  std::function<void(EditorView&, TFindNextReason)> OnFindPrevDoc;

  // ---- Find and replace -------------------------------------------------
  std::string FindStg, ReplaceStg;
  int FindLine = 0, FindPosn = 1, EndLine = 0, EndPosn = 1;
  bool Finding = false;
  TFindOptions FFindOptions;
  void Find();
  void FindFirst();
  void ReplFirst();
  void FindNext();
  void ReplNext();
  void Replace(std::string_view S);
  void Replace() { Replace(ReplaceStg); }
  void MoveFindToCursor();
  void FindStart();
  void ReplaceStart();
  void FindNextUp();
  void FindNextDown();
  std::function<void(EditorView&)> OnFindRequest, OnReplaceRequest, OnFindNextUpRequest,
      OnFindNextDownRequest, OnNextRequest;
  std::function<void(EditorView&, int Line, int Posn, bool& Done)> OnFindSuccess;
  std::function<void(EditorView&, int Line, int Count, bool& Done)> OnFindProcess;

  // ---- Run line, overlay, messages, settings ----------------------------
  int FRunLine = 0, FMarkedLine = 0;
  TColor FRunColor = 0x00FFFF00, FMarkedColor = 0;
  TColor FEditLineColor = 0;
  TColor FColor = clWindow;  // the background
  std::string FOverlayStr;
  TColor FOverlayColor = clBtnHighlight;
  int32_t FOverlayW = 0, FOverlayH = 0;
  bool FbZoomed = false;
  int FUserWidthChars = 16, FUser2Width = 9;
  bool FbFormattedStrings = true;
  bool FbShowDualLine = false;
  TFixedFontColours TextFont, ZoomFont;
  // Turns a system colour into its value; the window layer sets the real one.
  std::function<TColor(TColor)> ResolveColor = DefaultSystemColor;

  void SetRunLine(int Line);
  void SetMarkedLine(int Line);
  void ShowLine(int Line);
  void SetOverlayStr(std::string_view S);
  void SetOverlayBox(int W, int H);
  void SetOverlayColor(TColor C);
  void SetErrorStr(int Line, std::string_view S);
  void SetErrorIgnoreStr(int Line, std::string_view S);
  std::string GetErrorStr(int Line) const;
  std::string GetErrorIgnoreStr(int Line) const;
  void ClearErrorStr(int Line);
  void ClearErrorIgnoreStr(int Line);
  void ClearUserStr(int Line);
  void ClearErrors();
  void ClearErrorIgnores();
  void ClearUser();
  void SetEditLineColor(TColor C);
  void SetRunColor(TColor C);
  void SetMarkedColor(TColor C);
  TColor CalcEditLineColor() const;
  void SetTextColour(TColor C);
  void SetCommentColour(TColor C);
  void SetBackgroundColour(TColor C);
  void CopyTextAttributesToZoom();
  bool bZoomed() const { return pZoomedModeF ? *pZoomedModeF : FbZoomed; }
  void SetZoomed(bool Z);
  void ZoomOn() { SetZoomed(true); }
  void ZoomOff() { SetZoomed(false); }
  void ZoomToggle() { SetZoomed(!bZoomed()); }
  void SetUserWidthChars(int W);
  void SetUser2Width(int W);
  void SetVisibleFields(TVisibleFields F);
  void SetFormattedStrings(bool B);
  void SetShowDualLine(bool B);
  void SetEditOptions(TEditOptions O);
  int FindGeneratedLinesLine(int GeneratedLine) const;
  void CommentToggle();

  // ---- Sections of a settings text --------------------------------------
  void ClearSection(std::string_view Section);
  void GetSectionEntries(std::string_view Section, std::vector<std::string>& Res) const;
  void SetSectionEntry(std::string_view Section, std::string_view Target, std::string_view Replace);
  void AddLineToSection(std::string_view Section, std::string_view NewLine);
  bool IsBlankLine(int Line) const;

  // ---- DocumentObserver -------------------------------------------------
  void viewRestored() override;

 private:
  bool isWord(char C) const { return InSet(Doc.Tokenizer.FIdentN, C); }
  void beginMove();
  void endMove();
  // A view the last command changed brought up to date and repainted.
  void refreshIfChanged();
  void commonLineEnding(int Line);
  bool ensureFirstLine();
  void startProgress(int N);
  void stepProgress(int I);
  void endProgress();
  int stepBackShown(int Line, int Count) const;
  // The next line from L (Step 1: down, -1: up) that P accepts; with none
  // and Ctrl, the next (or previous) document is asked.
  void searchLines(bool bCtrl, int L, LinePredicate P, TFindNextReason Reason, int Step);
  void jumpTo(int Line);
  void jumpFrame(const std::function<int()>& Target);
  void startFind(TFindAction Action);
  bool matchAt(const std::string& Text, int Posn) const;
  void pasteText(const std::string& Text);

  int FProgMax = 0, FProgOld = 0;
  bool FSlowProgress = false;
};

// A TAB becomes one blank and then blanks up to the next multiple of Width.
std::string ExpandTabs(std::string_view S, int Width);

}  // namespace tarn
