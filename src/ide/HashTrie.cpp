/*
 * Stores keys in a trie steered by their 32-bit hash: a node picks a slot by the hash's low byte,
 * and rotating the hash by 8 bits exposes the next byte for the child. A slot holds a chain or a
 * child, not both, and Filled counts a node's slots in use, child slots included. Add and Delete
 * must keep this count exact, since Delete frees nodes by it. HashKey and CompareKeys come from
 * the subclass and must agree: equal keys need equal hashes.
 */
#include "ide/HashTrie.h"

#include <algorithm>
#include <cctype>

#include "assembler/Tokens.h"

namespace tarn {

namespace {

// toupper is undefined for most negative values, so each char goes through unsigned char first.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

uint32_t StringHash(const std::string& Value) {
  return TokenCRC(Value);
}

// Folds case exactly when CompareKeys does, so equal keys reach the same slot. Set CaseSensitive
// before the first Add: entries placed under the other setting's hash may no longer be found.
uint32_t TStringHashTrie::HashKey(const std::string& Value) const {
  return StringHash(CaseSensitive ? Value : upper(Value));
}

bool TStringHashTrie::CompareKeys(const std::string& Value1, const std::string& Value2) const {
  if (CaseSensitive) return Value1 == Value2;
  return Value1.size() == Value2.size() && upper(Value1) == upper(Value2);
}

// Adding walks down iteratively: a full chain above the deepest level splits
// into a child, whose entries are placed by their own hashes again.
void THashTrie::Add(const std::string& Value, uint32_t Data) {
  if (!Root) Root = std::make_unique<TTreeItem>(*this, 0);
  TTreeItem* node = Root.get();
  uint32_t hash = HashKey(Value);
  for (;;) {
    TTreeItem::Slot& slot = node->Items[hash & 0xFF];
    if (slot.child) {
      node = slot.child.get();
      hash = TTreeItem::ROR(hash);
      continue;
    }
    if (slot.chain.empty()) ++node->Filled;
    for (TLinkedItem& item : slot.chain) {
      if (CompareKeys(item.Value, Value)) {
        item.Data = Data;
        return;
      }
    }
    // A ninth key splits the slot at levels 0 to 2; at level 3 the hash is used up, so the chain
    // just grows.
    if (slot.chain.size() < TTreeItem::kMaxChain || node->Level >= TTreeItem::kMaxLevel) {
      slot.chain.push_back({Value, Data});
      return;
    }
    auto child = std::make_unique<TTreeItem>(*this, node->Level + 1);
    // Oldest first, so each entry keeps its place in the chain order.
    for (TLinkedItem& item : slot.chain) {
      // Hash 0x12345678 selects slots 0x78, 0x56, 0x34 and 0x12 at levels 0 to 3, so a level 1
      // child files that entry under 0x56.
      const uint32_t h = TTreeItem::RORN(HashKey(item.Value), child->Level);
      TTreeItem::Slot& s = child->Items[h & 0xFF];
      if (s.chain.empty()) ++child->Filled;
      s.chain.push_back(std::move(item));
    }
    slot.chain.clear();
    slot.child = std::move(child);
    // The loop goes on in the child, which splits again if all eight entries landed in the new
    // key's slot.
    node = slot.child.get();
    hash = TTreeItem::ROR(hash);
  }
}

bool THashTrie::Find(const std::string& Value, uint32_t& Data) const {
  const TTreeItem* node = Root.get();
  uint32_t hash = HashKey(Value);
  while (node) {
    const TTreeItem::Slot& slot = node->Items[hash & 0xFF];
    if (slot.child) {
      node = slot.child.get();
      hash = TTreeItem::ROR(hash);
      continue;
    }
    for (auto it = slot.chain.rbegin(); it != slot.chain.rend(); ++it) {
      if (CompareKeys(it->Value, Value)) {
        Data = it->Data;
        return true;
      }
    }
    return false;
  }
  return false;
}

void THashTrie::Delete(const std::string& Value) {
  if (!Root) return;
  // The path down is at most kMaxLevel + 1 nodes deep.
  std::array<std::pair<TTreeItem*, uint32_t>, TTreeItem::kMaxLevel + 2> path{};
  int depth = 0;
  TTreeItem* node = Root.get();
  uint32_t hash = HashKey(Value);
  for (;;) {
    path[static_cast<std::size_t>(depth++)] = {node, hash & 0xFF};
    TTreeItem::Slot& slot = node->Items[hash & 0xFF];
    if (!slot.child) break;
    node = slot.child.get();
    hash = TTreeItem::ROR(hash);
  }
  TTreeItem::Slot& slot = node->Items[hash & 0xFF];
  auto it = std::find_if(slot.chain.rbegin(), slot.chain.rend(),
                         [&](const TLinkedItem& item) { return CompareKeys(item.Value, Value); });
  if (it == slot.chain.rend()) return;
  // A reverse iterator's base() lies one past its entry, so next(it).base() is the entry itself.
  slot.chain.erase(std::next(it).base());
  if (!slot.chain.empty()) return;
  --node->Filled;
  // Children left with no filled slot are freed on the way back up.
  for (int i = depth - 1; i > 0; --i) {
    // A node still in use ends the climb; otherwise its parent loses a filled slot and is tested
    // next. The root stays even when empty.
    if (path[static_cast<std::size_t>(i)].first->Filled != 0) break;
    auto [parent, s] = path[static_cast<std::size_t>(i - 1)];
    parent->Items[s].child.reset();
    --parent->Filled;
  }
}

bool THashTrie::Traverse(const TTraverseProc& Proc) const {
  if (!Root) return false;
  bool done = false;
  // An explicit stack keeps the walk free of recursion.
  std::vector<std::pair<const TTreeItem*, int>> stack{{Root.get(), 0}};
  while (!stack.empty() && !done) {
    // These refer into the stack's last element, so next is advanced before emplace_back, which
    // may reallocate and leave them dangling.
    auto& [node, next] = stack.back();
    if (next == 256) {
      stack.pop_back();
      continue;
    }
    const TTreeItem::Slot& slot = node->Items[static_cast<std::size_t>(next++)];
    if (slot.child) {
      stack.emplace_back(slot.child.get(), 0);
      continue;
    }
    for (auto it = slot.chain.rbegin(); it != slot.chain.rend(); ++it)
      Proc(it->Value, it->Data, done);
  }
  return done;
}

std::size_t THashTrie::count() const {
  std::size_t n = 0;
  Traverse([&](const std::string&, uint32_t, bool&) { ++n; });
  return n;
}

// Answers 0 both for an empty trie and for a lone root.
int THashTrie::depth() const {
  int deepest = 0;
  if (!Root) return 0;
  std::vector<const TTreeItem*> stack{Root.get()};
  while (!stack.empty()) {
    const TTreeItem* node = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, node->Level);
    for (const auto& slot : node->Items)
      if (slot.child) stack.push_back(slot.child.get());
  }
  return deepest;
}

}  // namespace tarn
