#pragma once
// A map from 8-bit string keys to 32-bit data, built as a trie over the bytes
// of the key's 32-bit string hash: each node has 256 slots, each slot a short
// chain of entries or a child node for the next byte of the hash. The window
// keeps two of them for the words the source editors highlight.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

class THashTrie;

// One entry of a chain.
struct TLinkedItem {
  std::string Value;  // the key
  uint32_t Data = 0;
};

// A node: 256 slots indexed by one byte of the hash, rotated right by
// 8 x Level bits.
class TTreeItem {
 public:
  // A chain splits into a child node when it would grow past this.
  static constexpr std::size_t kMaxChain = 8;
  // Four levels use up all 32 bits of the hash; keys that still collide at
  // the deepest level share one chain of any length there.
  static constexpr int kMaxLevel = 3;

  struct Slot {
    std::vector<TLinkedItem> chain;  // the head is the back (newest)
    std::unique_ptr<TTreeItem> child;
  };

  TTreeItem(THashTrie& owner, int level) : Owner(owner), Level(level) {}

  static uint32_t ROR(uint32_t Value) { return (Value >> 8) | (Value << 24); }
  static uint32_t RORN(uint32_t Value, int Level) {
    for (int i = 0; i < Level; ++i) Value = ROR(Value);
    return Value;
  }

  THashTrie& Owner;
  int Level;
  int Filled = 0;
  std::array<Slot, 256> Items;
};

using TTraverseProc = std::function<void(const std::string& Value, uint32_t Data, bool& Done)>;

class THashTrie {
 public:
  THashTrie() = default;
  virtual ~THashTrie() = default;
  THashTrie(const THashTrie&) = delete;
  THashTrie& operator=(const THashTrie&) = delete;

  virtual uint32_t HashKey(const std::string& Value) const = 0;
  virtual bool CompareKeys(const std::string& Value1, const std::string& Value2) const = 0;

  // Adds the key, or replaces the data of an equal key.
  void Add(const std::string& Value, uint32_t Data);
  // Removes an equal key; a missing key does nothing.
  void Delete(const std::string& Value);
  bool Find(const std::string& Value, uint32_t& Data) const;
  // Visits every entry, slots in order and each chain newest first, until
  // the procedure sets Done; answers Done.
  bool Traverse(const TTraverseProc& Proc) const;
  void Clear() { Root.reset(); }
  // Number of keys held (walks the trie).
  std::size_t count() const;
  // Depth of the deepest node (0: only the root); for tests.
  int depth() const;

 private:
  std::unique_ptr<TTreeItem> Root;
};

// The string trie: the Overview's string hash, optionally ignoring case.
class TStringHashTrie : public THashTrie {
 public:
  bool CaseSensitive = false;

  uint32_t HashKey(const std::string& Value) const override;
  bool CompareKeys(const std::string& Value1, const std::string& Value2) const override;
};

// The string hash of the Overview: CRC-32's table seeded with the complement
// of the length, without the final inversion.
uint32_t StringHash(const std::string& Value);

}  // namespace tarn
