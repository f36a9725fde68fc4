#pragma once
// What the assembler and the writers use of the development link: its
// expression evaluator's symbols and its list of assembled code blocks.
#include <cstdint>
#include <string>

namespace tarn {

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  static constexpr int kMaxSymbols = 5000;
  static constexpr int kMaxBlocks = 1000;

  virtual void Torvex_ClearSymbols() = 0;
  // Further symbols past kMaxSymbols are ignored without a message.
  virtual void Torvex_AddSymbol(const std::string& Name, int64_t Value) = 0;
  // Every block record gets length 0 and entry 0xFFFFFFFF.
  virtual void Torvex_ClearBlocks() = 0;
  // Stores the block into the first record of length 0.
  virtual void Torvex_AddBlock(uint32_t Address, uint32_t Length, uint32_t Entry) = 0;
  // CR LF to the link console.
  virtual void Torvex_WriteEmptyLine() = 0;
};

}  // namespace tarn
