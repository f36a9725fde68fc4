#pragma once
// The interactive disassembler's instruction decoder: one instruction at an
// address of the memory image as lower-case text, with its length, whether
// it ends a flow of control and the code address it named. The labels come
// from the interactive disassembler's own label services.
#include <cstdint>
#include <string>

namespace tarn {

class MemoryImage;

class KavraNewLabelServices {
 public:
  virtual ~KavraNewLabelServices() = default;
  // Start of one decode: the number format taken from the tab's option and
  // no code or data reference seen yet.
  virtual void beginDecode() = 0;
  virtual void markLabelWanted(int32_t Address) = 0;
  virtual std::string KavraNewCodeLabel(int32_t Address) = 0;
  virtual std::string KavraNewDataLabel(uint32_t Value) = 0;
  virtual std::string KavraNewByteLabel(uint8_t Value) = 0;
  virtual std::string KavraNewPrefixedNumberText(int64_t Value, int Digits) = 0;
  virtual std::string KavraNewConditionSeparator() = 0;
  // The displacement's name in the set in force (marking it used), or empty.
  virtual std::string offsetName(int Register, int Displacement) = 0;
  // KavraNewLastCodeRef: the address whose code label the decode asked for last.
  virtual int32_t lastCodeRef() const = 0;
};

// Numbers only, "$" hexadecimal or decimal: the labels of an empty definition.
class KavraNewPlainLabels : public KavraNewLabelServices {
 public:
  bool bHex = true;
  bool bComma = false;
  void beginDecode() override { last_ = -1; }
  void markLabelWanted(int32_t) override {}
  std::string KavraNewCodeLabel(int32_t Address) override;
  std::string KavraNewDataLabel(uint32_t Value) override;
  std::string KavraNewByteLabel(uint8_t Value) override;
  std::string KavraNewPrefixedNumberText(int64_t Value, int Digits) override;
  std::string KavraNewConditionSeparator() override { return bComma ? "," : " "; }
  std::string offsetName(int, int) override { return {}; }
  int32_t lastCodeRef() const override { return last_; }

 private:
  int32_t last_ = -1;
};

void KavraNewDecodeAt(const MemoryImage& Memory, KavraNewLabelServices& Labels, uint8_t OutC0Value,
                      int32_t Address, std::string& Text, int& Length, int& Flags, int& Target);

}  // namespace tarn
