/*
 * Wires the parts of one assembly together, each holding the Assembly through which it reaches its
 * siblings.
 */
#include "assembler/Assembly.h"

#include "window/WindowServices.h"

namespace tarn {

Assembly::Assembly(WindowServices& window_, MemoryImage& memory_, const TokenTable& tokens_,
                   ValueSlots& valueSlots_)
    : window(window_),
      model(window_.model()),
      memory(memory_),
      tokens(tokens_),
      valueSlots(valueSlots_),
      report(window_, pass),
      symbols(*this),
      lexer(*this),
      eval(*this),
      emit(*this),
      encode(*this),
      statements(*this),
      placement(*this),
      driver(*this) {
  // The reporter is constructed before the lexer, so its cursor is attached here.
  report.setCursor(&lexer);
}

}  // namespace tarn
