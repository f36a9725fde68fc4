#pragma once
// How the editors, memos and panels look: the colour settings by number
// (the assembler's syntax-highlight directive comes here), "Gamble", the
// editor font, the extra character padding, the code-window panels' layout
// and the text-tidy column widths.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "platform/NumberText.h"

namespace tarn {

class TQelEditor;
struct WindowModel;

// The float-to-integer rule of numeric edits.
using platform::SafeTrunc;

// Where a colour number lands.
enum class ColourTarget {
  None,
  Syntax,        // 0..11: one of the twelve syntax colours
  MemoryPanels,  // 16..21
  KavraMemos,    // 100..103
  EditorFrame,   // 249..255: marked line, margin lines, run line, cursor line, margin, background
  Terminal,      // 300..303
};
ColourTarget ColourTargetOf(int Index);

class EditorOptions {
 public:
  explicit EditorOptions(WindowModel& Model) : model_(Model) {}

  // Every source editor that exists (the records that have one).
  std::function<std::vector<TQelEditor*>()> Editors;
  // The colours the editors do not own.
  std::function<void(int Index, uint32_t Colour, bool Bold)> SetMemoryPanelColours;
  std::function<void(int Index, uint32_t Colour)> SetMemoColour;      // 100..103
  std::function<void(int Index, uint32_t Colour)> SetTerminalColour;  // 300..303
  // The font of the code memo, the other memos and the terminal console.
  std::function<void(const std::string& Name, int Size)> SetMemoFonts;
  // The code-window panels: bytes per line, address and text columns shown.
  std::function<void(bool Right, int BytesPerLine, bool Address, bool Text)> SetHexPanel;

  void SetEditorColours(int Index, uint32_t Colour, bool Bold);
  void mnuGambleClick();
  void SetEditorFont(const std::string& Name, int Size);
  void jcePaddingWidthChange();
  void jceHexPanelLHS_BPLChange();
  void jceTTR_LabelChange();
  // "Support string escapes": every editor highlights backslash escapes or not.
  void SetEditorFormattedStrings(bool B);
  void cbSupportStringEscapesClick();
  // The Assemble-then-run button's caption (cbThenEmulateNotTorvexClick).
  std::string btnAssembleEmuCaption() const;
  bool FbEditorsUseFormattedStrings = false;

  // The text-tidy columns of the window.
  int TTR_LabelWidth = 24, TTR_InstructionColumn = 56, TTR_InstructionWidth = 32;

  // The source of "Gamble"'s colours; seeded from the clock.
  std::mt19937 Random{std::random_device{}()};

 private:
  std::vector<TQelEditor*> editors() const;
  uint32_t randomColour();
  WindowModel& model_;
};

}  // namespace tarn
