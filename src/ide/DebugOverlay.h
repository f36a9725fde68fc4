#pragma once
// The debug overlay: while the emulation is followed in the source page, the
// value of the register, indirect operand or symbol under the mouse shows in
// a box in the active editor. The three readers take the line's text and the
// 1-based column under the mouse and give the text and the column the box
// stands at.
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

class EmulatorArea;
class EmulatorHost;
class MemoryImage;
class SymbolTable;
struct Z80Registers;

// What the readers read: the register file, memory through the live paging
// and the last assembly's symbols (null before the first).
struct OverlayContext {
  const Z80Registers& regs;
  const MemoryImage& memory;
  const SymbolTable* symbols = nullptr;
};

struct OverlayText {
  std::string Text;
  int Column = 0;
  // SymbolOverlayText: where the symbol is defined.
  int SourceID = -1;
  int SourceLine = 0;
};

// An integer expression over the symbols of the last assembly, radix 10.
bool EvalOverlayExpression(const std::string& Text, const SymbolTable* Symbols, int32_t& Value);

bool IndirectOperandText(const std::string& Line, int Col, const OverlayContext& Context,
                         OverlayText& Out);
bool RegisterOverlayText(const std::string& Line, int Col, const OverlayContext& Context,
                         OverlayText& Out);
bool SymbolOverlayText(const std::string& Line, int Col, const OverlayContext& Context,
                       OverlayText& Out);

class DebugOverlay {
 public:
  DebugOverlay(Z80Registers& Registers, MemoryImage& Memory, EmulatorArea& Emulator,
               EmulatorHost& Host);

  // The last assembly's symbols.
  void setSymbols(const SymbolTable* Symbols) { symbols_ = Symbols; }

  void UpdateDebugOverlay();
  // The application's idle moment: caret position, overlay, link idle work.
  void IdleHandler();

  int cOverlaySrcID = -1;
  int cOverlaySrcLine = 0;
  bool mnuGotoSymbolVisible = false;

  // The caret text of the focused memo or editor for status panel 0; the
  // link's idle work while its page shows.
  std::function<std::string()> CaretText;
  std::function<void()> Torvex_Idle;
  std::function<void(const std::string&)> SetStatus0;

 private:
  Z80Registers& regs_;
  MemoryImage& memory_;
  EmulatorArea& emulator_;
  EmulatorHost& host_;
  const SymbolTable* symbols_ = nullptr;
};

}  // namespace tarn
