/*
 * Names are kept in hash buckets, each a chain linked through Next, while entries_ owns the
 * symbols and keeps their addresses stable. Add and Find both send the name through cut and hash
 * what comes back, so a shortened name is looked up in the bucket it was stored in. Flags and
 * HashSize take part in each lookup, and changing them once names are stored can put those names
 * out of reach.
 */
#include "editor/SymTab.h"

#include <algorithm>

namespace tarn {

namespace {
uint8_t upperCode(char c) {
  const auto u = static_cast<uint8_t>(c);
  return u >= 'a' && u <= 'z' ? static_cast<uint8_t>(u - 32) : u;
}
constexpr size_t kShortStringLength = 255;
}  // namespace

SymTab::SymTab(int32_t SizeS, int32_t SizeH, uint32_t Code)
    : NameSize(std::max(SizeS, 0)),
      // A table without buckets could hash nothing; it gets one.
      HashSize(std::max(SizeH, 1)),
      Flags(Code),
      Hash(static_cast<size_t>(HashSize), nullptr) {}

uint32_t SymTab::HashOf(std::string_view Name) const {
  uint32_t h = 0;
  // The sum wraps at 32 bits. With HashSize 10, "AB" gives 2 * 65 + 66 = 196, so bucket 6. Case is
  // folded here as compare folds it, or equal names could land in different buckets.
  for (char c : Name) h = 2 * h + (Flags & kSymTabNoCase ? upperCode(c) : static_cast<uint8_t>(c));
  return h % static_cast<uint32_t>(HashSize);
}

int SymTab::CompareNames(std::string_view A, std::string_view B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i)
    if (A[i] != B[i]) return static_cast<uint8_t>(A[i]) - static_cast<uint8_t>(B[i]);
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

int SymTab::CompareNamesNoCase(std::string_view A, std::string_view B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t a = upperCode(A[i]), b = upperCode(B[i]);
    if (a != b) return a - b;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SymTab::cut(std::string_view Name, std::string_view& S) const {
  // Characters past 255 are dropped whatever the flags say; kSymTabCutNames matters just for names
  // longer than NameSize.
  S = Name.substr(0, kShortStringLength);
  if (S.size() > static_cast<size_t>(NameSize)) {
    if (!(Flags & kSymTabCutNames)) return false;
    S = S.substr(0, static_cast<size_t>(NameSize));
  }
  return true;
}

pSymbol SymTab::NewEntry() {
  entries_.push_back(std::make_unique<Symbol>());
  return entries_.back().get();
}

pSymbol SymTab::Add(std::string_view Name) {
  std::string_view s;
  if (!cut(Name, s)) return nullptr;
  pSymbol& head = Hash[HashOf(s)];
  pSymbol remembered = nullptr;
  pSymbol last = nullptr;
  if (Flags & (kSymTabAppend | kSymTabSorted | kSymTabReturnOld | kSymTabRefuseDup)) {
    for (pSymbol e = head; e; e = e->Next) {
      const int c = compare(e->Name, s);
      if (c == 0) {
        if (Flags & kSymTabReturnOld) return e;
        if (Flags & kSymTabRefuseDup) return nullptr;
      }
      // In a sorted chain this ends as the entry to insert behind. Adding C to A, C puts it before
      // the old C, or behind it when kSymTabAppend is also set.
      if (c < 0 || (c == 0 && (Flags & kSymTabAppend))) remembered = e;
      last = e;
    }
  }
  pSymbol entry = NewEntry();
  entry->Name = std::string(s);
  entry->Owner = this;
  if (Flags & kSymTabSorted) {
    // link is the pointer to redirect, the head or a Next, so its old value must go into the new
    // entry first.
    pSymbol& link = remembered ? remembered->Next : head;
    entry->Next = link;
    link = entry;
  } else if ((Flags & kSymTabAppend) && last) {
    last->Next = entry;
  } else {
    entry->Next = head;
    head = entry;
  }
  return entry;
}

pSymbol SymTab::Find(std::string_view Name) const {
  std::string_view s;
  if (!cut(Name, s)) return nullptr;
  for (pSymbol e = Hash[HashOf(s)]; e; e = e->Next)
    if (compare(e->Name, s) == 0) return e;
  return nullptr;
}

}  // namespace tarn
