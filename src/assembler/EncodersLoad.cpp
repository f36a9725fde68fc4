// LD with its pseudo forms and multiple loads, and LM.
#include <array>

#include "assembler/Assembly.h"
#include "assembler/Encoders.h"
#include "assembler/EncodersInline.h"
#include "assembler/ErrorCodes.h"

namespace tarn {

void InstructionEncoder::Handle_LD() {
  begin();
  mergeReg_ = rNull;
  do {
    if (!loadOne()) return;
    finishInstruction();
  } while (acceptComma());
}

bool InstructionEncoder::loadOne() {
  Lexer& lx = asm_.lexer;
  // Only an immediate byte load right after another one can merge with it.
  candReg_ = mergeReg_;
  candValue_ = mergeValue_;
  candEndPC_ = mergeEndPC_;
  candSegment_ = mergeSegment_;
  mergeReg_ = rNull;

  const TReg d = peekReg(true);
  if (d != rNull) {
    lx.NextItem();
    if (!lx.AcceptComma()) return syntaxError();
    if (d == rA) return loadToA();
    if (isPlain8(d)) return loadTo8(d);
    if (isHalf(d)) return loadToHalf(d);
    if (d == rBC || d == rDE || d == rHL || d == rSP || isIndex(d)) return loadTo16(d);
    if (d == rI || d == rR) return loadToIR(d);
    return syntaxError();
  }
  return loadToBracketed();
}

// LD (rr),.. LD (IX+d),.. and LD (nn),..: the destinations that are no
// register, out of the way of those that are.
[[gnu::noinline]] bool InstructionEncoder::loadToBracketed() {
  Lexer& lx = asm_.lexer;
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return false;
  if (t == Try::Match) {
    if (!lx.AcceptComma()) return syntaxError();
    return loadToIndirect(ind);
  }
  Value nn;
  const Try m = tryMemory(nn, true);
  if (m == Try::Failed) return false;
  if (m == Try::Match) {
    lx.NextItem();  // the comma tryMemory saw
    return loadToMemory(nn);
  }
  return syntaxError();
}

void InstructionEncoder::plantLoad8(TReg dst, TReg src) {
  // At most one of the two is an index half, and it gives the prefix.
  prefix(isHalf(dst) ? dst : src);
  code(static_cast<uint8_t>(0x40 + code3(dst) * 8 + code3(src)));
}

bool InstructionEncoder::loadImmediate8(TReg dst) {
  Value n;
  if (!readValueInRange(n, -128, 255)) return false;
  TSegment& seg = asm_.currentSegment();
  const uint8_t c = code3(dst);
  // LD B,n1,C,n2 and the like become one 16-bit load. A data label on either
  // value keeps the two loads apart: after a merge the first value would no
  // longer sit at the address its label was given.
  const bool partner = candReg_ != rNull && prefixOf(candReg_) == prefixOf(dst) && c < 6 &&
                       code3(candReg_) == (c ^ 1);
  if (partner && n.label.empty() && pendingError_ == 0 && candEndPC_ == seg.PC &&
      candSegment_ == asm_.lexer.pCurrSegment) {
    const bool dstHigh = (c & 1) == 0;
    const int32_t high = dstHigh ? n.v : candValue_;
    const int32_t low = dstHigh ? candValue_ : n.v;
    seg.PC -= 2;  // back over the opcode and value; a prefix stays as it is
    code(static_cast<uint8_t>(0x01 + (c / 2) * 16));
    Value word;
    word.v = ((high & 0xFF) << 8) | (low & 0xFF);
    operandWord(word);
    return true;
  }
  prefix(dst);
  codeByte(static_cast<uint8_t>(0x06 + c * 8), n);
  if (c < 6 && n.label.empty() && pendingError_ == 0) {
    mergeReg_ = dst;
    mergeValue_ = n.v;
    mergeEndPC_ = seg.PC;
    mergeSegment_ = asm_.lexer.pCurrSegment;
  }
  return true;
}

bool InstructionEncoder::loadToA() {
  Lexer& lx = asm_.lexer;
  const TReg s = peekReg(true);
  if (s != rNull) {
    lx.NextItem();
    if (isPlain8(s) || isHalf(s)) {
      plantLoad8(rA, s);
    } else if (s == rI || s == rR) {
      code(0xED);
      code(s == rI ? 0x57 : 0x5F);
    } else {
      return syntaxError();
    }
    return true;
  }
  lx.PeekItem();
  if (lx.AtChar("(")) {
    const Try t = loadBracketToA();
    if (t != Try::NoMatch) return t == Try::Match;
  }
  return loadImmediate8(rA);
}

// The bracketed sources of LD A,..: (BC), (DE), (HL), (IX+d), (IY+d), (nn);
// NoMatch leaves an expression that merely starts with a bracket.
[[gnu::noinline]] InstructionEncoder::Try InstructionEncoder::loadBracketToA() {
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return t;
  if (t == Try::Match) {
    if (ind.reg == rBC) {
      code(0x0A);
    } else if (ind.reg == rDE) {
      code(0x1A);
    } else if (ind.reg == rHL) {
      code(0x7E);
    } else if (isIndex(ind.reg)) {
      indexedCode(ind.reg, 0x7E, ind.disp);
    } else {
      return outcome(syntaxError());
    }
    return Try::Match;
  }
  Value nn;
  const Try m = tryMemory(nn, false);
  if (m == Try::Match) codeWord(0x3A, nn);
  return m;
}

bool InstructionEncoder::loadTo8(TReg dst) {
  Lexer& lx = asm_.lexer;
  const TReg s = peekReg(true);
  if (s != rNull) {
    lx.NextItem();
    // H and L cannot meet an index half: the prefix would turn them into one.
    if (isPlain8(s) || (isHalf(s) && dst != rH && dst != rL)) {
      plantLoad8(dst, s);
      return true;
    }
    return syntaxError();
  }
  lx.PeekItem();
  if (lx.AtChar("(")) {
    const Try t = loadBracketTo8(dst);
    if (t != Try::NoMatch) return t == Try::Match;
  }
  return loadImmediate8(dst);
}

// The bracketed sources of LD r,.. but A: (HL), (IX+d), (IY+d); (nn) is
// reported.
[[gnu::noinline]] InstructionEncoder::Try InstructionEncoder::loadBracketTo8(TReg dst) {
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return t;
  if (t == Try::Match) {
    if (ind.reg != rHL && !isIndex(ind.reg)) return outcome(syntaxError());
    indexedCode(ind.reg, static_cast<uint8_t>(0x46 + dst * 8), ind.disp);
    return Try::Match;
  }
  Value nn;
  const Try m = tryMemory(nn, false);
  if (m == Try::Match) return outcome(syntaxError());
  return m;
}

bool InstructionEncoder::loadToHalf(TReg dst) {
  Lexer& lx = asm_.lexer;
  const TReg s = peekReg(true);
  if (s != rNull) {
    lx.NextItem();
    const bool plain = isPlain8(s) && s != rH && s != rL;
    const bool sameIndex = isHalf(s) && prefixOf(s) == prefixOf(dst);
    if (!plain && !sameIndex) return syntaxError();
    prefix(dst);
    code(static_cast<uint8_t>(0x40 + code3(dst) * 8 + code3(s)));
    return true;
  }
  if (!rejectBracketForms()) return false;
  return loadImmediate8(dst);
}

bool InstructionEncoder::pseudoIndexLoad(TReg pairReg, const Indirect& ind, bool toMemory) {
  // Two displacement bytes, one label: which of them would it name?
  if (!noDataLabel(ind.disp)) return false;
  if (ind.disp.v > 126) return syntaxError();
  const TReg high = pairReg == rBC ? rB : pairReg == rDE ? rD : rH;
  const TReg low = pairReg == rBC ? rC : pairReg == rDE ? rE : rL;
  const uint8_t base = toMemory ? 0x70 : 0x46;
  const bool shift = !toMemory;  // loads put the register in bits 3..5
  Value d = ind.disp;
  prefix(ind.reg);
  code(static_cast<uint8_t>(shift ? base + code3(low) * 8 : base + code3(low)));
  operandByte(d);
  d.v += 1;
  prefix(ind.reg);
  code(static_cast<uint8_t>(shift ? base + code3(high) * 8 : base + code3(high)));
  operandByte(d);
  return true;
}

// The bracketed sources of a 16-bit load: (nn), and (IX+d) / (IY+d) of the
// pseudo loads into a pair.
[[gnu::noinline]] InstructionEncoder::Try InstructionEncoder::loadBracketTo16(TReg dst) {
  Indirect ind;
  const Try t = tryIndirect(ind, false);
  if (t == Try::Failed) return t;
  if (t == Try::Match) {
    if (isIndex(ind.reg) && (dst == rBC || dst == rDE || dst == rHL) && !strict())
      return outcome(pseudoIndexLoad(dst, ind, false));
    return outcome(syntaxError());
  }
  Value nn;
  const Try m = tryMemory(nn, false);
  if (m == Try::Match) {
    if (dst == rHL || isIndex(dst)) {
      prefix(dst);
      code(0x2A);
    } else {
      code(0xED);
      code(static_cast<uint8_t>(0x4B + pair2(dst) * 16));
    }
    operandWord(nn);
  }
  return m;
}

bool InstructionEncoder::loadTo16(TReg dst) {
  Lexer& lx = asm_.lexer;
  lx.PeekItem();
  if (lx.AtChar("(")) {
    const Try t = loadBracketTo16(dst);
    if (t != Try::NoMatch) return t == Try::Match;
  }
  const TReg s = peekReg(true);
  if (s != rNull) {
    lx.NextItem();
    if (dst == rSP && (s == rHL || isIndex(s))) {
      prefix(s);
      code(0xF9);
      return true;
    }
    // Register pair copies, planted as two byte loads, high half first.
    const bool pseudo = !strict() && ((dst == rBC && (s == rDE || s == rHL || isIndex(s))) ||
                                      (dst == rDE && (s == rBC || s == rHL || isIndex(s))) ||
                                      (dst == rHL && (s == rBC || s == rDE)) ||
                                      (isIndex(dst) && (s == rBC || s == rDE)));
    if (!pseudo) return syntaxError();
    auto halves = [](TReg pairReg, bool wantHigh) {
      switch (pairReg) {
        case rBC:
          return wantHigh ? rB : rC;
        case rDE:
          return wantHigh ? rD : rE;
        case rHL:
          return wantHigh ? rH : rL;
        case rIX:
          return wantHigh ? rIXH : rIXL;
        default:
          return wantHigh ? rIYH : rIYL;
      }
    };
    plantLoad8(halves(dst, true), halves(s, true));
    plantLoad8(halves(dst, false), halves(s, false));
    return true;
  }
  Value v;
  if (!evalWordValue(v)) return false;
  prefix(dst);
  codeWord(static_cast<uint8_t>(0x01 + pair2(dst) * 16), v);
  return true;
}

bool InstructionEncoder::loadToIR(TReg dst) {
  const TReg s = peekReg(true);
  if (s != rA && s != dst) return syntaxError();
  asm_.lexer.NextItem();
  code(0xED);
  if (s == rA)
    code(dst == rI ? 0x47 : 0x4F);
  else
    code(dst == rI ? 0x77 : 0x7F);
  return true;
}

bool InstructionEncoder::loadToIndirect(const Indirect& dst) {
  Lexer& lx = asm_.lexer;
  if (dst.reg == rBC || dst.reg == rDE) {
    if (!acceptReg(rA)) return syntaxError();
    code(dst.reg == rBC ? 0x02 : 0x12);
    return true;
  }
  if (dst.reg != rHL && !isIndex(dst.reg)) return syntaxError();
  const TReg s = peekReg(true);
  if (s != rNull) {
    lx.NextItem();
    if (isPlain8(s)) {
      indexedCode(dst.reg, static_cast<uint8_t>(0x70 + s), dst.disp);
      return true;
    }
    if (isIndex(dst.reg) && (s == rBC || s == rDE || s == rHL) && !strict())
      return pseudoIndexLoad(s, dst, true);
    return syntaxError();
  }
  if (!rejectBracketForms()) return false;
  Value n;
  if (!evalByteValue(n)) return false;
  indexedCode(dst.reg, 0x36, dst.disp);
  operandByte(n);
  return true;
}

bool InstructionEncoder::loadToMemory(const Value& nn) {
  const TReg s = peekReg();
  switch (s) {
    case rA:
      asm_.lexer.NextItem();
      code(0x32);
      break;
    case rHL:
    case rIX:
    case rIY:
      asm_.lexer.NextItem();
      prefix(s);
      code(0x22);
      break;
    case rBC:
    case rDE:
    case rSP:
      asm_.lexer.NextItem();
      code(0xED);
      code(static_cast<uint8_t>(0x43 + pair2(s) * 16));
      break;
    default:
      return syntaxError();
  }
  operandWord(nn);
  return true;
}

// LM r1, r2, ..., value: the registers share out the bytes of the value,
// most significant first.
void InstructionEncoder::Encode_LM() {
  begin();
  Lexer& lx = asm_.lexer;
  if (strict()) {
    syntaxError();
    return;
  }
  constexpr int kMaxNames = 16;
  std::array<TReg, kMaxNames> names{};
  int nameCount = 0;
  bool tooMany = false;
  for (;;) {
    const TReg r = peekReg();
    if (r == rNull) {
      if (nameCount == 0) {
        syntaxError();
        return;
      }
      break;
    }
    const bool ok =
        isPlain8(r) || isHalf(r) || r == rBC || r == rDE || r == rHL || r == rSP || isIndex(r);
    if (!ok) {
      syntaxError();
      return;
    }
    lx.NextItem();
    if (nameCount < kMaxNames)
      names[static_cast<std::size_t>(nameCount++)] = r;
    else
      tooMany = true;
    if (!lx.AcceptComma()) {
      syntaxError();
      return;
    }
  }
  // The value is spread over several loads: a data label could name none
  // of its bytes for sure.
  Value value;
  if (!evalValue(value) || !noDataLabel(value)) return;

  // Byte slots: 8-bit registers by their own code, SP as two pseudo halves.
  constexpr uint8_t kSpHigh = rNull + 1;
  constexpr uint8_t kSpLow = rNull + 2;
  constexpr int kSlotKinds = rNull + 3;
  std::array<uint8_t, 2 * kMaxNames> slots{};
  int slotCount = 0;
  auto addSlot = [&](uint8_t s) { slots[static_cast<std::size_t>(slotCount++)] = s; };
  for (int i = 0; i < nameCount; ++i) {
    switch (const TReg r = names[static_cast<std::size_t>(i)]) {
      case rBC:
        addSlot(rB);
        addSlot(rC);
        break;
      case rDE:
        addSlot(rD);
        addSlot(rE);
        break;
      case rHL:
        addSlot(rH);
        addSlot(rL);
        break;
      case rIX:
        addSlot(rIXH);
        addSlot(rIXL);
        break;
      case rIY:
        addSlot(rIYH);
        addSlot(rIYL);
        break;
      case rSP:
        addSlot(kSpHigh);
        addSlot(kSpLow);
        break;
      default:
        addSlot(static_cast<uint8_t>(r));
        break;
    }
  }
  std::array<bool, kSlotKinds> present{};
  std::array<uint8_t, kSlotKinds> byteOf{};
  bool twice = false;
  const auto v = static_cast<uint32_t>(value.v);
  for (int k = 0; k < slotCount; ++k) {
    const uint8_t s = slots[static_cast<std::size_t>(k)];
    const int index = slotCount - 1 - k;
    const uint8_t b = index < 4 ? static_cast<uint8_t>(v >> (8 * index)) : 0;
    if (present[s]) {
      twice = true;
      continue;
    }
    present[s] = true;
    byteOf[s] = b;
  }

  std::array<bool, kSlotKinds> planted{};
  struct PairLoad {
    TReg high, low, prefixReg;
    uint8_t opcode;
  };
  static constexpr PairLoad kPairs[] = {
      {rB, rC, rBC, 0x01},     {rD, rE, rDE, 0x11},     {rH, rL, rHL, 0x21},
      {rIXH, rIXL, rIX, 0x21}, {rIYH, rIYL, rIY, 0x21},
  };
  for (const PairLoad& p : kPairs) {
    if (!present[p.high] || !present[p.low]) continue;
    prefix(p.prefixReg);
    code(p.opcode);
    code(byteOf[p.low]);
    code(byteOf[p.high]);
    planted[p.high] = planted[p.low] = true;
  }
  for (int k = 0; k < slotCount; ++k) {
    const uint8_t s = slots[static_cast<std::size_t>(k)];
    if (s == kSpHigh || s == kSpLow || planted[s]) continue;
    planted[s] = true;
    const auto r = static_cast<TReg>(s);
    prefix(r);
    code(static_cast<uint8_t>(0x06 + code3(r) * 8));
    code(byteOf[s]);
  }
  if (present[kSpHigh]) {
    code(0x31);
    code(byteOf[kSpLow]);
    code(byteOf[kSpHigh]);
  }
  if (twice)
    syntaxError();
  else if (tooMany || slotCount > 4)
    asm_.report.ReportError(Range_Error);
  else
    finishInstruction();
}

}  // namespace tarn
