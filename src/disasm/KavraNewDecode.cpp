/*
 * Turns the bytes at one address into instruction text by running the shared Z80 decoder with a
 * set of hooks. The decoder pulls bytes through the hooks and hands operands back to them, and the
 * hooks ask the label services for the label and number texts. The services also remember the last
 * code address they were asked for, which the entry point reads back as the target once decoding
 * is over.
 */
#include "disasm/KavraNewDecode.h"

#include "disasm/Z80Decoder.h"
#include "memory/MemoryImage.h"

namespace tarn {
namespace {

struct KavraNewHooks {
  static constexpr bool kLower = true;
  static constexpr bool kSecondPrefixEnds = true;
  const MemoryImage& memory;
  KavraNewLabelServices& labels;
  uint8_t outC0;

  bool fetch(int32_t position, uint8_t& b) const {
    // A negative position reads the discard cell instead of being mapped, so the fetch succeeds
    // there too.
    const uint32_t cell =
        position < 0 ? DiscardCell : memory.MapAddressToCell(static_cast<uint32_t>(position));
    b = memory.MemCells[cell].Value;
    return true;
  }
  void address(DecodeText& t, int32_t a) {
    if (a >= 0 && a < static_cast<int32_t>(kMemCellCount)) labels.markLabelWanted(a);
    t.raw(labels.KavraNewCodeLabel(a));
  }
  void relative(DecodeText& t, int32_t a) { address(t, a); }
  void word(DecodeText& t, uint32_t v) { t.raw(labels.KavraNewDataLabel(v)); }
  void byte(DecodeText& t, uint8_t v) { t.raw(labels.KavraNewByteLabel(v)); }
  void number2(DecodeText& t, uint8_t v) { t.raw(labels.KavraNewPrefixedNumberText(v, 2)); }
  void separator(DecodeText& t) { t.raw(labels.KavraNewConditionSeparator()); }
  void indexed(DecodeText& t, int reg, int d) {
    t.raw(reg == 0 ? "(ix" : "(iy");
    const std::string name = labels.offsetName(reg, d);
    // The name comes without a sign, so the sign is written here. Without a name, -5 gives (ix-5)
    // and 0 gives just (ix).
    if (!name.empty()) {
      t.put(d < 0 ? '-' : '+');
      t.raw(name);
    } else if (d > 0) {
      t.put('+');
      t.decimal(d);
    } else if (d < 0) {
      t.put('-');
      t.decimal(-d);
    }
    t.put(')');
  }
  uint8_t outC0Value() const { return outC0; }
};

// Conditional jumps and returns, djnz and rst count as well, not only instructions that never fall
// through.
constexpr uint32_t kKavraNewFlowEnd = kFlowJpIndirect | kFlowRet | kFlowJpNN | kFlowDjnz | kFlowJr |
                                      kFlowRst | kFlowCallCC | kFlowJpCC | kFlowRetCC | kFlowJrCC |
                                      kFlowRetn | kFlowReti;

std::string hexNumber(int64_t v, int digits) {
  DecodeText t;
  t.put('$');
  t.hex(static_cast<uint32_t>(v), digits);
  return t.str();
}

}  // namespace

std::string KavraNewPlainLabels::KavraNewCodeLabel(int32_t Address) {
  last_ = Address;
  return KavraNewPrefixedNumberText(Address, 4);
}
std::string KavraNewPlainLabels::KavraNewDataLabel(uint32_t Value) {
  return KavraNewPrefixedNumberText(Value, 4);
}
std::string KavraNewPlainLabels::KavraNewByteLabel(uint8_t Value) {
  return KavraNewPrefixedNumberText(Value, 2);
}
std::string KavraNewPlainLabels::KavraNewPrefixedNumberText(int64_t Value, int Digits) {
  return bHex ? hexNumber(Value, Digits) : std::to_string(Value);
}

void KavraNewDecodeAt(const MemoryImage& Memory, KavraNewLabelServices& Labels, uint8_t OutC0Value,
                      int32_t Address, std::string& Text, int& Length, int& Flags, int& Target) {
  // Must come before the decode, because it clears the last code reference that is read back as
  // Target.
  Labels.beginDecode();
  KavraNewHooks hooks{Memory, Labels, OutC0Value};
  DecodeResult r;
  Z80Decode(hooks, Address, r);
  Flags = 0;
  Target = -1;
  uint8_t first = 0;
  hooks.fetch(Address, first);
  switch (r.status) {
    case DecodeStatus::Delivered:
      Text = r.text.str();
      // At least 1, so a caller stepping by Length moves on.
      Length = r.length < 1 ? 1 : r.length;
      if (r.flow & kKavraNewFlowEnd) Flags = 1;
      Target = Labels.lastCodeRef();
      return;
    default:
      // The prefix alone, or bytes that are no instruction: one data byte.
      Text = "DB " + Labels.KavraNewPrefixedNumberText(first, 2);
      Length = 1;
      return;
  }
}

}  // namespace tarn
