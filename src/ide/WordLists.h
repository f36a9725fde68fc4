#pragma once
// The vocabulary the source editors highlight: the assembler's keywords and
// the words of its function language, kept in two case-sensitive tries, and
// the two classification callbacks every source editor is given.
#include <cstdint>
#include <span>
#include <string>

#include "ide/HashTrie.h"

namespace tarn {

class WindowServices;

// The keyword bit of a symbol code: the word is drawn in the keyword colour.
inline constexpr uint32_t kKeywordCode = 0x80000000u;

// The keywords, in upper case, in the order the window keeps them.
std::span<const char* const> EditorKeywords();
// The words of the function language.
std::span<const char* const> EditorFunctionWords();

class EditorWordTables {
 public:
  EditorWordTables();

  // At start, before the first editor: writes the default editor files
  // missing from DataFolder (failures go to Window's output log), then fills
  // both tries. False when a default file could not be written.
  bool LoadEditorDefinitionTables(const std::string& DataFolder, WindowServices* Window);
  // Fills both tries, each word in its upper-case and its lower-case form.
  void fillTries();

  // S is the line, SPosn the 1-based position of the text, Length the number
  // of characters available. Size and Code stay as they came (0) when the
  // text is no symbol.
  static void ClassifyOperatorToken(const std::string& S, int SPosn, int Length, int TokenSet,
                                    int& Size, uint32_t& Code);
  void ClassifyIdentifierToken(const std::string& S, int SPosn, int Length, int TokenSet, int& Size,
                               uint32_t& Code) const;

  TStringHashTrie IdentHashTrieZ80;
  TStringHashTrie FunctionIdentHashTrieZ80;
};

}  // namespace tarn
