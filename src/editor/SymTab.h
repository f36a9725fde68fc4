#pragma once
// A small hashed table of names, each with a 32-byte payload the caller
// fills. Options chosen at creation decide the case rule, what happens to
// long names and where a new entry goes in its bucket's chain.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class SymTab;

// Option bits of SymTab::Flags.
inline constexpr uint32_t kSymTabNoCase = 1;      // a..z count as A..Z
inline constexpr uint32_t kSymTabCutNames = 2;    // long names are cut, not refused
inline constexpr uint32_t kSymTabAppend = 4;      // new entries go to the chain's end
inline constexpr uint32_t kSymTabSorted = 8;      // chains kept in ascending order
inline constexpr uint32_t kSymTabReturnOld = 16;  // adding a present name returns it
inline constexpr uint32_t kSymTabRefuseDup = 32;  // adding a present name returns nil

struct Symbol {
  Symbol* Next = nullptr;
  SymTab* Owner = nullptr;
  std::string Name;              // at most 255 characters
  std::array<uint8_t, 32> User;  // the caller's; not cleared for a new entry
};
using pSymbol = Symbol*;

class SymTab {
 public:
  SymTab(int32_t SizeS, int32_t SizeH, uint32_t Code);
  SymTab(const SymTab&) = delete;
  SymTab& operator=(const SymTab&) = delete;

  pSymbol Add(std::string_view Name);
  pSymbol Find(std::string_view Name) const;
  // Entries are never removed one by one.
  bool Kill(std::string_view /*Name*/) { return false; }

  uint32_t HashOf(std::string_view Name) const;
  static int CompareNames(std::string_view A, std::string_view B);
  static int CompareNamesNoCase(std::string_view A, std::string_view B);

  int32_t NameSize;
  int32_t HashSize;
  int32_t Count = 0;
  uint32_t Flags;
  std::vector<pSymbol> Hash;

 private:
  // Name as the table stores it; false when the name is refused.
  bool cut(std::string_view Name, std::string_view& S) const;
  int compare(std::string_view A, std::string_view B) const {
    return Flags & kSymTabNoCase ? CompareNamesNoCase(A, B) : CompareNames(A, B);
  }
  pSymbol NewEntry();

  std::vector<std::unique_ptr<Symbol>> entries_;
};

}  // namespace tarn
