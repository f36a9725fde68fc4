#pragma once
// The stack machine that runs a compiled breakpoint-condition program against
// the register file, the memory image and the event a core reports. It runs
// for every memory access while a read or write program is in use, so it
// allocates nothing and checks every stack access against the values the
// stack really holds: a program built by hand (or a future compiler fault)
// can make it give up, never read outside its stack.
#include <array>
#include <cstdint>
#include <string>

#include "emulation/core/DataBreakpoints.h"

namespace tarn {

struct Z80Registers;
class MemoryImage;
class WindowServices;

// Operation codes of the bytecode; the values are the ones the listing and
// any stored program use, so they never move.
enum DataBPOpCode : uint8_t {
  kOpPushInt = 0,
  kOpPushA = 1,
  kOpPushF = 2,
  kOpPushAF = 3,
  kOpPushB = 4,
  kOpPushC = 5,
  kOpPushBC = 6,
  kOpPushE = 7,
  kOpPushD = 8,
  kOpPushDE = 9,
  kOpPushL = 10,
  kOpPushH = 11,
  kOpPushHL = 12,
  kOpPushAPrime = 13,
  kOpPushFPrime = 14,
  kOpPushAFPrime = 15,
  kOpPushBPrime = 16,
  kOpPushCPrime = 17,
  kOpPushBCPrime = 18,
  kOpPushEPrime = 19,
  kOpPushDPrime = 20,
  kOpPushDEPrime = 21,
  kOpPushLPrime = 22,
  kOpPushHPrime = 23,
  kOpPushHLPrime = 24,
  kOpPushIXL = 25,
  kOpPushIXH = 26,
  kOpPushIYL = 27,
  kOpPushIYH = 28,
  kOpPushIX = 29,
  kOpPushIY = 30,
  kOpPushSP = 31,
  kOpPushPC = 32,
  kOpPushR = 33,
  kOpPushI = 34,
  kOpNeg = 35,
  kOpNot = 36,
  kOpAdd = 37,
  kOpSub = 38,
  kOpMul = 39,
  kOpDiv = 40,
  kOpLAnd = 41,
  kOpLOr = 42,
  kOpAnd = 43,
  kOpOr = 44,
  kOpLXor = 45,
  kOpXor = 46,
  kOpGreater = 47,
  kOpGreaterEqual = 48,
  kOpLess = 49,
  kOpLessEqual = 50,
  kOpEqual = 51,
  kOpNotEqual = 52,
  kOpFlagZ = 53,
  kOpFlagNZ = 54,
  kOpFlagNC = 55,
  kOpFlagM = 56,
  kOpFlagP = 57,
  kOpPeek = 58,
  kOpPeekWord = 59,
  kOpPeekLong = 60,
  kOpPrint = 61,
  kOpPrintHex = 62,
  kOpRestart = 63,
  kOpTernary = 64,
  kOpPushTState = 65,
  kOpPushCycle = 66,
  kOpMod = 67,
  kOpPushPageReg1 = 68,
  kOpPushPageReg2 = 69,
  kOpDisplayAddr = 70,
  kOpPoke = 71,
  kOpPokeWord = 72,
  kOpPokeLong = 73,
  kOpPushAddr = 74,
  kOpPushData = 75,
  kOpPushDataWord = 76,
  kOpPushIs16Bit = 77,
  kOpEnd = 78,  // the character "N"
  kOpOutputBin = 79,
  kOpOutputHex = 80,
};
inline constexpr uint32_t kDataBPOpCodeCount = 81;

// The name the compiled listing shows for an operation ("unk" for the codes
// without one and for codes outside the set).
const char* DataBPListingName(uint32_t Op);

// Operations a program holds, the end mark included; the slot array keeps
// one more, as the window's program record does.
inline constexpr int kDataBPMaxOperations = 999;
inline constexpr int kDataBPSlots = 1000;
// A push that reaches this position overflows the evaluation stack.
inline constexpr int kDataBPStackLimit = 999;

struct DataBPOperation {
  uint32_t Op = kOpEnd;  // the low byte is the operation code
  int32_t Operand = 0;
};

struct DataBPProgram {
  bool Valid = false;
  int Count = 0;  // operations stored, the end mark included
  std::array<DataBPOperation, kDataBPSlots> Ops{};
};

// One evaluation's output: the message of the print operations and the
// output-file line of output_hex. The strings keep their capacity from one
// evaluation to the next, so a running program does not allocate for them.
struct DataBPOutput {
  std::string Message;
  bool MessageStarted = false;
  std::string Line;
  bool LineStarted = false;
  int32_t LineFile = 0;
};

// What a program reads besides the registers and the memory image. The
// pointers may stay null; what they stand for then reads 0.
struct DataBPSources {
  const uint32_t* FrameTStates = nullptr;  // the driver's T-state within the frame
  const uint8_t* Last7FFD = nullptr;       // last value written to port 7FFD
  const uint8_t* Last1FFD = nullptr;       // last value written to port 1FFD
};

class DataBPVM {
 public:
  DataBPVM(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
           const DataBPContext& context);
  DataBPVM(const DataBPVM&) = delete;
  DataBPVM& operator=(const DataBPVM&) = delete;

  DataBPSources Sources;

  // Runs Program once from its first operation. True when the program is
  // still valid at its end and leaves a value other than 0 on top. An
  // overflow, or an operation that would take more values than the stack
  // holds, invalidates the program and answers false. Moving a hex panel
  // happens here; the message and the output line are left in output() for
  // the caller to deliver.
  bool run(DataBPProgram& Program);

  const DataBPOutput& output() const { return out_; }

  // The evaluation stack as the last run left it (positions 1..StackTop).
  int StackTop() const { return top_; }
  int32_t StackValue(int Position) const {
    return Position >= 0 && Position < kDataBPSlots ? stack_[Position] : 0;
  }

 private:
  bool push(DataBPProgram& p, int32_t v);
  int32_t peekMemory(int32_t address, int size) const;
  void pokeMemory(int32_t address, int32_t value, int size);
  void functionCall(uint8_t op, int n);
  void appendHex(std::string& s, int32_t v);
  void appendDecimal(std::string& s, int32_t v);

  Z80Registers& regs_;
  MemoryImage& memory_;
  WindowServices& window_;
  const DataBPContext& context_;
  DataBPOutput out_;
  int top_ = 0;
  std::array<int32_t, kDataBPSlots> stack_{};
};

}  // namespace tarn
