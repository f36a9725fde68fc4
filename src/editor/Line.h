#pragma once
// One line of an editor document and everything the editor knows of it.
#include <cstdint>
#include <string>

#include "editor/TokenStream.h"

namespace tarn {

// Bits of TLine::Flags.
inline constexpr uint8_t kLineExpanded = 1;  // shown even above the fold level
inline constexpr uint8_t kLineVisible = 2;   // shown at present (the view writes it)

// The author of a change: at most 9 characters.
inline constexpr size_t kAuthorLength = 9;

struct TLine {
  int8_t ComLi = 0;      // block-comment depth at the start
  int8_t ComLo = 0;      // ... at the end (tokenizer)
  int8_t Nesti = 0;      // nesting level at the start
  int8_t Nesto = 0;      // ... at the end, within Nesti - 1 .. Nesti + 1
  int8_t TokenSeti = 0;  // token-set depth at the start
  int8_t TokenSeto = 0;  // ... at the end
  uint16_t bSel = 0;     // first selected column, 0 with eSel 0: none
  uint16_t eSel = 0;     // first column after the selection, 65535: to the end
  uint16_t UserFlags = 0;
  int32_t VLineNo = 0;
  uint8_t Flags = kLineExpanded;
  uint8_t Mark = 0;   // 0 none, 1..15 marker 1..15, 16 marker 0, 255 general
  uint8_t SMark = 0;  // source marker found by the tokenizer + 1, 0 none
  int32_t Stamp = 0;  // MS-DOS date and time of the last change
  int32_t Session = 0;
  std::string ErrorMsg;  // first character the kind: 'E' error, else warning
  std::string ErrorMsgIgnore;
  std::string UserMsg;
  std::string UserMsg2;
  bool Changed = false;
  std::string Text;      // without line break
  TTokenStream Data;     // rebuilt for the shown lines when they are painted
  void* User = nullptr;  // the host's; never freed by the editor
  std::string Author;    // at most kAuthorLength characters
  int32_t NextV = 0;
  int32_t PrevV = 0;
  int32_t GeneratedStartLine = 0;
  int32_t GeneratedEndLine = 0;
};

}  // namespace tarn
