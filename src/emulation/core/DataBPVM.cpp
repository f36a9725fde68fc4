#include "emulation/core/DataBPVM.h"

#include <charconv>
#include <limits>

#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// clang-format off
constexpr const char* kListingNames[kDataBPOpCodeCount] = {
    /*  0 */ "push int", "push a", "push f", "push af", "push b",
    /*  5 */ "push c", "push bc", "push e", "push d", "push de",
    /* 10 */ "push l", "push h", "push hl", "push a'", "push f'",
    /* 15 */ "push af'", "push b'", "push c'", "push bc'", "push e'",
    /* 20 */ "push d'", "push de'", "push l'", "push h'", "push hl'",
    /* 25 */ "push ixl", "push ixh", "push iyl", "push iyh", "unk",
    /* 30 */ "unk", "push sp", "push pc", "push r", "push i",
    /* 35 */ "neg", "not", "add", "sub", "mul",
    /* 40 */ "div", "land", "lor", "and", "or",
    /* 45 */ "lxor", "xor", ">", ">=", "<",
    /* 50 */ "<=", "=", "<>", "z", "nz",
    /* 55 */ "nc", "m", "p", "peek", "peekword",
    /* 60 */ "peeklong", "tarnprint", "tarnprinthex", "restart", "?",
    /* 65 */ "push T_State", "push cycle", "mod", "push pagereg1[7FFD]", "push pagereg2[1FFD]",
    /* 70 */ "tarndisplayaddr", "poke", "pokeword", "pokelong", "push addr",
    /* 75 */ "push data", "push dataword", "push bIs16Bit", "unk", "output_bin",
    /* 80 */ "output_hex",
};
// clang-format on

// Values each operation takes from the stack; function calls take their
// operand's count of arguments and the condition below them on top of this.
constexpr uint8_t kTakes[kDataBPOpCodeCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //  0..9   pushes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 10..19
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20..29
    0, 0, 0, 0, 0, 1, 1, 2, 2, 2,  // 30..39  neg not add sub mul
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 40..49  div .. <
    2, 2, 2, 0, 0, 0, 0, 0, 1, 1,  // 50..59  <= = <> flags peek peekword
    1, 1, 1, 0, 3, 0, 0, 2, 0, 0,  // 60..69  peeklong print printhex restart ? mod
    1, 2, 2, 2, 0, 0, 0, 0, 0, 1,  // 70..79  displayaddr pokes event end output_bin
    1,                             // 80      output_hex
};

constexpr int32_t wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int32_t divide(int32_t a, int32_t b) {
  if (b == 0)
    return a >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  if (b == -1) return wrap(-static_cast<int64_t>(a));  // the one quotient that overflows wraps
  return a / b;
}

int32_t remainder(int32_t a, int32_t b) {
  if (b == 0)
    return a >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  if (b == -1) return 0;
  return a % b;
}

}  // namespace

const char* DataBPListingName(uint32_t Op) {
  const uint32_t code = Op & 0xFF;
  return code < kDataBPOpCodeCount ? kListingNames[code] : "unk";
}

DataBPVM::DataBPVM(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                   const DataBPContext& context)
    : regs_(registers), memory_(memory), window_(window), context_(context) {
  out_.Message.reserve(256);
  out_.Line.reserve(256);
}

bool DataBPVM::push(DataBPProgram& p, int32_t v) {
  ++top_;
  stack_[top_] = v;
  if (top_ >= kDataBPStackLimit) {
    p.Valid = false;
    return false;
  }
  return true;
}

int32_t DataBPVM::peekMemory(int32_t address, int size) const {
  if (address < 0 || static_cast<int64_t>(address) + size - 1 >= kMemCellCount) return 0;
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) {
    const uint32_t cell = memory_.MapAddressToCell(static_cast<uint32_t>(address) + i);
    v = v << 8 | memory_.MemCells[cell].Value;
  }
  return static_cast<int32_t>(v);
}

void DataBPVM::pokeMemory(int32_t address, int32_t value, int size) {
  if (address < 0 || static_cast<int64_t>(address) + size - 1 >= kMemCellCount) return;
  auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < size; ++i, v >>= 8) {
    const uint32_t cell = memory_.MapAddressToCell(static_cast<uint32_t>(address) + i);
    memory_.MemCells[cell].Value = static_cast<uint8_t>(v);
  }
}

void DataBPVM::appendHex(std::string& s, int32_t v) {
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(v), 16);
  for (auto n = r.ptr - buf; n < 4; ++n) s += '0';
  for (char* c = buf; c != r.ptr; ++c) s += (*c >= 'a') ? static_cast<char>(*c - 'a' + 'A') : *c;
}

void DataBPVM::appendDecimal(std::string& s, int32_t v) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// The condition sits n places below the top and the arguments above it in
// the order written; every call leaves 0 in the condition's place.
void DataBPVM::functionCall(uint8_t op, int n) {
  const int cond = top_ - n;
  const int32_t* args = &stack_[cond + 1];
  const bool on = stack_[cond] != 0;
  switch (op) {
    case kOpPrint:
    case kOpPrintHex:
      if (!on) break;
      for (int i = 0; i < n; ++i) {
        if (!out_.MessageStarted) {
          out_.Message.clear();
          out_.MessageStarted = true;
        } else {
          out_.Message += ' ';
        }
        if (op == kOpPrint)
          appendDecimal(out_.Message, args[i]);
        else
          appendHex(out_.Message, args[i]);
      }
      break;
    case kOpDisplayAddr:
      // A call without an address moves nothing.
      if (on && n >= 2) window_.HexPanelSetBaseAddr(args[0], static_cast<uint32_t>(args[1]));
      break;
    case kOpOutputHex:
      out_.LineStarted = false;
      if (!on || n < 1) break;
      out_.LineFile = args[0];
      if (args[0] < 1 || args[0] > 5) break;
      for (int i = 1; i < n; ++i) {
        if (!out_.LineStarted) {
          out_.Line.clear();
          out_.LineStarted = true;
        } else {
          out_.Line += ',';
        }
        out_.Line += '$';
        appendHex(out_.Line, args[i]);
      }
      break;
    default:  // output_bin only drops its arguments
      break;
  }
  top_ = cond;
  stack_[cond] = 0;
}

bool DataBPVM::run(DataBPProgram& p) {
  if (!p.Valid) return false;
  out_.MessageStarted = false;
  out_.LineStarted = false;
  top_ = 0;
  stack_[0] = 0;
  push(p, 0);

  const Z80Registers& r = regs_;
  int index = 0;
  while (p.Valid && index < kDataBPSlots) {
    const DataBPOperation o = p.Ops[index++];
    const auto op = static_cast<uint8_t>(o.Op);
    if (op >= kDataBPOpCodeCount) {
      p.Valid = false;  // no compiler emits it: give the program up
      break;
    }
    int takes = kTakes[op];
    if (op == kOpPrint || op == kOpPrintHex || op == kOpDisplayAddr || op == kOpOutputBin ||
        op == kOpOutputHex) {
      if (o.Operand < 0 || o.Operand >= kDataBPSlots) {
        p.Valid = false;
        break;
      }
      takes = o.Operand + 1;
    }
    if (takes > top_) {
      p.Valid = false;
      break;
    }
    int32_t& t = stack_[top_];
    const int32_t nos = top_ >= 2 ? stack_[top_ - 1] : 0;
    auto binary = [&](int32_t v) {
      --top_;
      stack_[top_] = v;
    };
    switch (op) {
      case kOpPushInt:
        push(p, o.Operand);
        break;
      case kOpPushA:
        push(p, r.A);
        break;
      case kOpPushF:
        push(p, r.F);
        break;
      case kOpPushAF:
        push(p, r.AF());
        break;
      case kOpPushB:
        push(p, r.B);
        break;
      case kOpPushC:
        push(p, r.C);
        break;
      case kOpPushBC:
        push(p, r.BC());
        break;
      case kOpPushE:
        push(p, r.DE & 0xFF);
        break;
      case kOpPushD:
        push(p, r.DE >> 8);
        break;
      case kOpPushDE:
        push(p, r.DE);
        break;
      case kOpPushL:
        push(p, r.HL & 0xFF);
        break;
      case kOpPushH:
        push(p, r.HL >> 8);
        break;
      case kOpPushHL:
        push(p, r.HL);
        break;
      case kOpPushAPrime:
        push(p, r.AFPrime >> 8);
        break;
      case kOpPushFPrime:
        push(p, r.AFPrime & 0xFF);
        break;
      case kOpPushAFPrime:
        push(p, r.AFPrime);
        break;
      case kOpPushBPrime:
        push(p, r.BCPrime >> 8);
        break;
      case kOpPushCPrime:
        push(p, r.BCPrime & 0xFF);
        break;
      case kOpPushBCPrime:
        push(p, r.BCPrime);
        break;
      case kOpPushEPrime:
        push(p, r.DEPrime & 0xFF);
        break;
      case kOpPushDPrime:
        push(p, r.DEPrime >> 8);
        break;
      case kOpPushDEPrime:
        push(p, r.DEPrime);
        break;
      case kOpPushLPrime:
        push(p, r.HLPrime & 0xFF);
        break;
      case kOpPushHPrime:
        push(p, r.HLPrime >> 8);
        break;
      case kOpPushHLPrime:
        push(p, r.HLPrime);
        break;
      case kOpPushIXL:
        push(p, r.IX & 0xFF);
        break;
      case kOpPushIXH:
        push(p, r.IX >> 8);
        break;
      case kOpPushIYL:
        push(p, r.IY & 0xFF);
        break;
      case kOpPushIYH:
        push(p, r.IY >> 8);
        break;
      case kOpPushIX:
        push(p, r.IX);
        break;
      case kOpPushIY:
        push(p, r.IY);
        break;
      case kOpPushSP:
        push(p, r.SP);
        break;
      case kOpPushPC:
        push(p, r.PC);
        break;
      case kOpPushR:
        push(p, r.R);
        break;
      case kOpPushI:
        push(p, r.I);
        break;
      case kOpNeg:
        t = wrap(-static_cast<int64_t>(t));
        break;
      case kOpNot:
        t = t == 0;
        break;
      case kOpAdd:
        binary(wrap(static_cast<int64_t>(nos) + t));
        break;
      case kOpSub:
        binary(wrap(static_cast<int64_t>(nos) - t));
        break;
      case kOpMul:
        binary(wrap(static_cast<int64_t>(nos) * t));
        break;
      case kOpDiv:
        binary(divide(nos, t));
        break;
      case kOpMod:
        binary(remainder(nos, t));
        break;
      case kOpLAnd:
        binary(nos != 0 && t != 0);
        break;
      case kOpLOr:
        binary(nos != 0 || t != 0);
        break;
      case kOpLXor:
        binary((nos != 0) != (t != 0));
        break;
      case kOpAnd:
        binary(nos & t);
        break;
      case kOpOr:
        binary(nos | t);
        break;
      case kOpXor:
        binary(nos ^ t);
        break;
      case kOpGreater:
        binary(nos > t);
        break;
      case kOpGreaterEqual:
        binary(nos >= t);
        break;
      case kOpLess:
        binary(nos < t);
        break;
      case kOpLessEqual:
        binary(nos <= t);
        break;
      case kOpEqual:
        binary(nos == t);
        break;
      case kOpNotEqual:
        binary(nos != t);
        break;
      case kOpFlagZ:
        push(p, (r.F & kFlagZ) != 0);
        break;
      case kOpFlagNZ:
        push(p, (r.F & kFlagZ) == 0);
        break;
      case kOpFlagNC:
        push(p, (r.F & kFlagC) == 0);
        break;
      case kOpFlagM:
        push(p, (r.F & kFlagS) != 0);
        break;
      case kOpFlagP:
        push(p, (r.F & kFlagS) == 0);
        break;
      case kOpPeek:
        t = peekMemory(t, 1);
        break;
      case kOpPeekWord:
        t = peekMemory(t, 2);
        break;
      case kOpPeekLong:
        t = peekMemory(t, 4);
        break;
      case kOpPoke:
        pokeMemory(nos, t, 1), binary(t);
        break;
      case kOpPokeWord:
        pokeMemory(nos, t, 2), binary(t);
        break;
      case kOpPokeLong:
        pokeMemory(nos, t, 4), binary(t);
        break;
      case kOpRestart:
        top_ = 1;
        break;
      case kOpTernary: {
        const int32_t cond = stack_[top_ - 2];
        top_ -= 2;
        stack_[top_] = cond != 0 ? nos : t;
        break;
      }
      case kOpPushTState:
        push(p, Sources.FrameTStates ? wrap(*Sources.FrameTStates) : 0);
        break;
      case kOpPushCycle:
        push(p, wrap(static_cast<int64_t>(r.TotalTStates & 0xFFFFFFFFu)));
        break;
      case kOpPushPageReg1:
        push(p, Sources.Last7FFD ? *Sources.Last7FFD : 0);
        break;
      case kOpPushPageReg2:
        push(p, Sources.Last1FFD ? *Sources.Last1FFD : 0);
        break;
      case kOpPushAddr:
        push(p, context_.ADDR);
        break;
      case kOpPushData:
        push(p, context_.DATA);
        break;
      case kOpPushDataWord:
        push(p, context_.DATAWORD);
        break;
      case kOpPushIs16Bit:
        push(p, context_.BIS16BIT != 0);
        break;
      case kOpPrint:
      case kOpPrintHex:
      case kOpDisplayAddr:
      case kOpOutputBin:
      case kOpOutputHex:
        functionCall(op, o.Operand);
        break;
      case kOpEnd:
        return stack_[top_] != 0;
      default:
        break;
    }
  }
  // Invalidated on the way (or ran off the slots without an end mark).
  p.Valid = false;
  return false;
}

}  // namespace tarn
