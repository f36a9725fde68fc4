#pragma once
// Byte planting and the data directives. Every byte the assembler produces
// goes through EmitByte: it advances the current segment's counter in every
// pass and writes the memory image only in the output pass.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "memory/MemoryImage.h"

namespace tarn {

class Assembly;
struct TSegment;
class Lexer;

// The source line a planted byte is attributed to: the outermost macro or
// alias invocation when one is open, else the statement itself.
SourcePos PlantPosition(const Lexer& lexer);

class Emitter {
 public:
  explicit Emitter(Assembly& assembly) : asm_(assembly) {}

  // writable: 0 for a byte that the emulator may not write, non-zero for one
  // written by self-modifying code (data labels on operands).
  void EmitByte(uint8_t value, bool executable, bool flowContinues, uint8_t writable);
  void EmitCodeByte(uint8_t value) { EmitByte(value, true, true, 0); }
  void EmitCodeByteFlowEnd(uint8_t value) { EmitByte(value, true, false, 0); }
  void EmitPlainByte(uint8_t value) { EmitByte(value, false, false, 0); }
  // count (1 to 4) bytes, the first in packed's low byte: the same as
  // EmitByte for each in turn, the last with flowContinues.
  void EmitBytes(uint32_t packed, uint32_t count, bool executable, bool flowContinues,
                 uint8_t writable);
  // Low byte, then high byte (0xnnED plants ED nn).
  void EmitPrefixedOpcode(uint16_t word, uint8_t writable);
  void EmitPrefixedOpcodeFlowEnd(uint16_t word, uint8_t writable);

  // Directive handlers; the keyword has been consumed.
  void Handle_DBWL(int kind, bool topBit = false);
  void Directive_DBL();
  void Directive_DBLW();
  void Directive_DBLL();
  void Directive_DH();
  void Directive_DBX(int kind, bool topBit);
  void Directive_DBXO();
  void Handle_DS(bool bVoid);
  void Directive_DefineGraphic();
  void Directive_DataFollows();

  bool IsDataFollowsTarget(uint32_t address) const;

  // Output pass: Address, past FFFFh, wraps round in a 64 KB mapping; the
  // first such byte of each statement gets a warning. A loop body gets it
  // once, not once an iteration; each invocation of a macro gets its own.
  void WarnWrap(int64_t Address);

  // Assembly start: the XOR state and both address lists start empty.
  void StartAssembly();
  // Pass start: the list collected in the previous pass comes into force.
  void StartPass();

  // Set by STRUCT and cleared by the SEND that closes the outermost
  // structure: data directives then only advance the counter, and any other
  // planting is refused.
  bool bInStruct = false;
  // Set by "PROFILE = flag": every planted byte gets the profile mark while
  // it is on. Cleared at every pass start.
  bool profileMarking = false;

 private:
  // Element kinds of the data lists.
  enum : int {
    kKindByte = 0,
    kKindWord = 1,
    kKindLong = 2,
    kKindFloat = 3,
    kKindSpace = 4,
    kKindVoid = 5,
    kKindWordBE = 6,
    kKindLongBE = 7,
  };

  // The statements warned of a wrap in this pass: the source and line the
  // bytes are attributed to, and the statement's own source and line.
  std::set<std::tuple<int32_t, uint32_t, int32_t, int32_t>> wrapWarned_;

  // All of EmitByte's work, for what its inline path leaves.
  [[gnu::noinline]] void emitByteFull(uint8_t value, bool executable, bool flowContinues,
                                      uint8_t writable);
  // Data bytes planted one after another: the same as EmitByte(bytes[i],
  // false, false, writable) for each, with the segment checked and the cells
  // mapped once for the run.
  void plantRun(const uint8_t* bytes, uint32_t count, uint8_t writable);
  // The early passes' run inside its segment: moves the counter and gives
  // true; false, having done nothing, for everything else.
  bool countedOnly(uint32_t count, bool flowContinues);
  // The output pass's common run's cells, or null.
  TMemCell* straightCells(const TSegment& seg, uint32_t count);
  // count (1 to 4) bytes, the first in packed's low byte, as EmitBytes
  // plants them once the early passes' inline path has left them.
  [[gnu::noinline]] void plantPacked(uint32_t packed, uint32_t count, bool executable,
                                     bool flowContinues, uint8_t writable);
  [[gnu::noinline]] void plantPackedFull(uint32_t packed, uint32_t count, bool executable,
                                         bool flowContinues, uint8_t writable);
  // The same as EmitByte(bytes[i], executable, flowContinues, writable) for
  // each, for what the inline paths of plantRun and EmitBytes leave.
  [[gnu::noinline]] void plantRunFull(const uint8_t* bytes, uint32_t count, bool executable,
                                      bool flowContinues, uint8_t writable);
  void flowCheck();
  uint8_t constDataWritable() const;
  // Defines the data label the last evaluation carried (if any) as PC; true
  // when there was one.
  bool defineDataLabel();
  // One data byte, XOR-scrambled when scramble is set.
  void plantData(uint8_t value, uint8_t writable, bool scramble);
  // The bytes of one integer element of a list (up to four), scrambled
  // when scramble is set; gives their count.
  uint32_t integerBytes(int kind, uint32_t v, bool scramble, uint8_t* out);
  void plantInteger(int kind, uint32_t v, uint8_t writable, bool scramble);
  // Each character as an integer element of kind (not a float list).
  void plantString(int kind, bool topBit, const std::string& text, uint8_t writable, bool scramble);
  void plantFloat(long double v, bool isInteger, uint8_t writable);
  // DS/DEFV space, inside a list or as its own statement.
  void plantSpace(int32_t count, uint8_t fill, bool bVoid, bool scramble);
  // The comma-separated list of Handle_DBWL, without the flow check.
  void parseDataList(int kind, bool topBit, bool scramble);
  void lengthPrefixedList(int prefixBytes, uint32_t limit);
  uint8_t dhTransValue();
  // Rewrites a byte already planted in this statement (the DBL prefixes),
  // output pass only; not executable and not profiled.
  void overwriteCell(uint32_t address, uint8_t value, uint8_t writable);

  Assembly& asm_;

  uint8_t dbxValue_ = 0;
  uint8_t dbxIncrement_ = 0;
  static constexpr int kDataFollowsMax = 255;
  std::array<uint32_t, kDataFollowsMax> collecting_{};
  int collectingCount_ = 0;
  std::array<uint32_t, kDataFollowsMax> inForce_{};
  int inForceCount_ = 0;
};

}  // namespace tarn
