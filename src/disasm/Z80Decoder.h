#pragma once
// One Z80/Z80N instruction decoder for every place that turns machine code
// back into text. The template knows the prefix scan, the three opcode pages,
// the mnemonic tables and the operand rules; each user supplies a hooks class
// that says where the bytes come from, the letter case, how numbers, addresses
// and (IX+d) operands become text and what a second index prefix means. What
// to do with the result (raw bytes, data lines, an end-of-flow mark) is the
// user's too: the decoder only reports what it found.
//
// A hooks class provides:
//   static constexpr bool kLower;             literal texts in lower case
//   static constexpr bool kSecondPrefixEnds;  DD/FD after DD/FD ends the scan
//   bool fetch(int32_t position, uint8_t& b); false: no byte there
//   void address(DecodeText&, int32_t a);     JP/CALL/LD (nn) operands
//   void relative(DecodeText&, int32_t a);    JR/DJNZ targets, unwrapped
//   void word(DecodeText&, uint32_t v);       16-bit immediates
//   void byte(DecodeText&, uint8_t v);        8-bit immediates
//   void number2(DecodeText&, uint8_t v);     ports, RST values, OUT (C),0
//   void separator(DecodeText&);              after a condition
//   void indexed(DecodeText&, int reg, int d); (IX+d), reg 0 IX, 1 IY
//   uint8_t outC0Value();                     what OUT (C),0 writes
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarn {

// The text of one instruction, built without allocation.
struct DecodeText {
  static constexpr int kCapacity = 240;
  char buf[kCapacity + 16];
  int len = 0;

  void clear() { len = 0; }
  void put(char c) {
    if (len < kCapacity) buf[len++] = c;
  }
  void raw(std::string_view s) {
    for (const char c : s) put(c);
  }
  // An upper-case literal of the tables, lowered for the lower-case users.
  template <bool kLower>
  void lit(const char* s) {
    for (; *s; ++s) {
      char c = *s;
      if constexpr (kLower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      put(c);
    }
  }
  // Upper-case hexadecimal, at least `digits` digits of the 32-bit value.
  void hex(uint32_t v, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int n = 1;
    while (n < 8 && (v >> (4 * n)) != 0) ++n;
    if (n < digits) n = digits;
    for (int i = n - 1; i >= 0; --i) put(kDigits[(v >> (4 * i)) & 15]);
  }
  void decimal(int64_t v) {
    char tmp[24];
    int n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      tmp[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) put('-');
    while (n) put(tmp[--n]);
  }
  std::string_view view() const { return {buf, static_cast<std::size_t>(len)}; }
  std::string str() const { return std::string(buf, static_cast<std::size_t>(len)); }
};

// What ends a flow of control; the users mark different subsets.
enum DecodeFlow : uint32_t {
  kFlowJpIndirect = 1u << 0,  // JP (HL), (IX), (IY)
  kFlowRet = 1u << 1,
  kFlowJpNN = 1u << 2,
  kFlowDjnz = 1u << 3,
  kFlowJr = 1u << 4,
  kFlowRst = 1u << 5,
  kFlowCallCC = 1u << 6,
  kFlowJpCC = 1u << 7,
  kFlowRetCC = 1u << 8,
  kFlowJrCC = 1u << 9,
  kFlowRetn = 1u << 10,
  kFlowReti = 1u << 11,
  kFlowOutC0 = 1u << 12,  // OUT (C),0
};

enum class DecodeStatus : uint8_t {
  Delivered,    // an instruction
  IndexUnused,  // an instruction, but no operand used the index prefix
  ScanInvalid,  // the prefix scan refused the sequence (or the bytes ran out)
  Invalid,      // the CB or ED page found no instruction
  MainInvalid,  // the unprefixed page found no instruction
};

struct DecodeResult {
  int32_t start = 0;
  int32_t length = 0;
  DecodeStatus status = DecodeStatus::ScanInvalid;
  uint32_t flow = 0;
  uint8_t index = 0;      // 0 none, 1 IX, 2 IY
  bool halfUsed = false;  // IXH, IXL, IYH or IYL was named
  // ED 63 and ED 6B: LD (nn),HL and LD HL,(nn) in their long form, which an
  // assembler writes in the short one.
  bool longForm = false;
  DecodeText text;
};

namespace z80text {
inline constexpr const char* kReg[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
inline constexpr const char* kRegIO[8] = {"B", "C", "D", "E", "H", "L", "F", "A"};
inline constexpr const char* kPair[4] = {"BC", "DE", "HL", "SP"};
inline constexpr const char* kPairAF[4] = {"BC", "DE", "HL", "AF"};
inline constexpr const char* kCond[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
inline constexpr const char* kArith[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,",
                                          "AND ",   "XOR ",   "OR ",  "CP "};
inline constexpr const char* kRot[8] = {"RLC ", "RRC ", "RL ",  "RR ",
                                        "SLA ", "SRA ", "SLI ", "SRL "};
inline constexpr const char* kIndexName[3] = {"HL", "IX", "IY"};
inline constexpr const char* kHalfH[3] = {"H", "IXH", "IYH"};
inline constexpr const char* kHalfL[3] = {"L", "IXL", "IYL"};

// Unprefixed opcodes with a fixed text.
struct FixedTable {
  const char* text[256] = {};
  uint32_t flow[256] = {};
  constexpr FixedTable() {
    text[0x00] = "NOP";
    text[0x02] = "LD (BC),A";
    text[0x07] = "RLCA";
    text[0x08] = "EX AF,AF'";
    text[0x0A] = "LD A,(BC)";
    text[0x0F] = "RRCA";
    text[0x12] = "LD (DE),A";
    text[0x17] = "RLA";
    text[0x1A] = "LD A,(DE)";
    text[0x1F] = "RRA";
    text[0x27] = "DAA";
    text[0x2F] = "CPL";
    text[0x37] = "SCF";
    text[0x3F] = "CCF";
    text[0x76] = "HALT";
    text[0xC9] = "RET";
    flow[0xC9] = kFlowRet;
    text[0xD9] = "EXX";
    text[0xEB] = "EX DE,HL";
    text[0xF3] = "DI";
    text[0xFB] = "EI";
  }
};
inline constexpr FixedTable kFixed{};

// ED opcodes without operands: the Z80's and the Z80N's.
struct EdTable {
  const char* text[256] = {};
  uint32_t flow[256] = {};
  constexpr EdTable() {
    text[0x44] = "NEG";
    text[0x45] = "RETN";
    flow[0x45] = kFlowRetn;
    text[0x46] = "IM 0";
    text[0x47] = "LD I,A";
    text[0x4D] = "RETI";
    flow[0x4D] = kFlowReti;
    text[0x4F] = "LD R,A";
    text[0x56] = "IM 1";
    text[0x57] = "LD A,I";
    text[0x5E] = "IM 2";
    text[0x5F] = "LD A,R";
    text[0x67] = "RRD";
    text[0x6F] = "RLD";
    text[0xA0] = "LDI";
    text[0xA1] = "CPI";
    text[0xA2] = "INI";
    text[0xA3] = "OUTI";
    text[0xA8] = "LDD";
    text[0xA9] = "CPD";
    text[0xAA] = "IND";
    text[0xAB] = "OUTD";
    text[0xB0] = "LDIR";
    text[0xB1] = "CPIR";
    text[0xB2] = "INIR";
    text[0xB3] = "OTIR";
    text[0xB8] = "LDDR";
    text[0xB9] = "CPDR";
    text[0xBA] = "INDR";
    text[0xBB] = "OTDR";
    // Z80N: every opcode the Next executes. ED 8B and ED B5 do nothing there
    // and stay data.
    text[0x23] = "SWAPNIB";
    text[0x24] = "MIRROR A";
    text[0x28] = "BSLA DE,B";
    text[0x29] = "BSRA DE,B";
    text[0x2A] = "BSRL DE,B";
    text[0x2B] = "BSRF DE,B";
    text[0x2C] = "BRLC DE,B";
    text[0x30] = "MUL D,E";
    text[0x31] = "ADD HL,A";
    text[0x32] = "ADD DE,A";
    text[0x33] = "ADD BC,A";
    text[0x90] = "OUTINB";
    text[0x93] = "PIXELDN";
    text[0x94] = "PIXELAD";
    text[0x95] = "SETAE";
    text[0x98] = "JP (C)";
    text[0xA4] = "LDIX";
    text[0xA5] = "LDWS";
    text[0xAC] = "LDDX";
    text[0xB4] = "LDIRX";
    text[0xB6] = "LDIRSCALE";
    text[0xB7] = "LDPIRX";
    text[0xBC] = "LDDRX";
  }
};
inline constexpr EdTable kEd{};
}  // namespace z80text

template <class Hooks>
class Z80Decoder {
 public:
  // A run of index prefixes longer than this is data, so that memory full of
  // DD bytes cannot keep the scan going for ever.
  static constexpr int kMaxPrefixRun = 16;

  Z80Decoder(Hooks& hooks, DecodeResult& result) : h_(hooks), r_(result), t_(result.text) {}

  void decode(int32_t start) {
    r_.start = start;
    r_.flow = 0;
    r_.index = 0;
    r_.halfUsed = false;
    r_.longForm = false;
    t_.clear();
    pos_ = start;
    indexUsed_ = false;
    dispRead_ = false;
    truncated_ = false;
    r_.status = scan();
    if (truncated_) r_.status = DecodeStatus::ScanInvalid;
    if (r_.status == DecodeStatus::Delivered && r_.index && !indexUsed_)
      r_.status = DecodeStatus::IndexUnused;
    r_.length = static_cast<int32_t>(static_cast<uint32_t>(pos_) - static_cast<uint32_t>(start));
  }

 private:
  static constexpr bool kL = Hooks::kLower;

  uint8_t fetch() {
    uint8_t b = 0;
    if (truncated_ || !h_.fetch(pos_, b)) {
      truncated_ = true;
      return 0;
    }
    pos_ = static_cast<int32_t>(static_cast<uint32_t>(pos_) + 1);
    return b;
  }
  uint32_t fetchWord() {
    const uint32_t lo = fetch();
    return lo | (static_cast<uint32_t>(fetch()) << 8);
  }
  void lit(const char* s) { t_.template lit<kL>(s); }

  void indexedOperand() {
    if (!dispRead_) {
      disp_ = static_cast<int8_t>(fetch());
      dispRead_ = true;
    }
    indexUsed_ = true;
    h_.indexed(t_, r_.index - 1, disp_);
  }
  // Register r; H, L and (HL) become their index forms.
  void reg(int r) {
    if (r_.index && (r == 4 || r == 5)) {
      lit(r == 4 ? z80text::kHalfH[r_.index] : z80text::kHalfL[r_.index]);
      indexUsed_ = true;
      r_.halfUsed = true;
    } else {
      regNS(r);
    }
  }
  // Register r; only (HL) becomes its index form.
  void regNS(int r) {
    if (r == 6 && r_.index)
      indexedOperand();
    else
      lit(z80text::kReg[r]);
  }
  void pairName(int p, const char* const* table) {
    if (p == 2 && r_.index) {
      lit(z80text::kIndexName[r_.index]);
      indexUsed_ = true;
    } else {
      lit(table[p]);
    }
  }
  void rp(int p) { pairName(p, z80text::kPair); }
  void rpAF(int p) { pairName(p, z80text::kPairAF); }
  void relative() {
    const int8_t d = static_cast<int8_t>(fetch());
    h_.relative(t_, static_cast<int32_t>(static_cast<uint32_t>(pos_) + static_cast<uint32_t>(d)));
  }
  void address() { h_.address(t_, static_cast<int32_t>(fetchWord())); }

  DecodeStatus scan() {
    int prefixes = 0;
    for (;;) {
      const uint8_t b = fetch();
      if (truncated_) return DecodeStatus::ScanInvalid;
      if (b == 0xCB) return cbPage();
      if (b == 0xDD || b == 0xFD) {
        if (r_.index) {
          if constexpr (Hooks::kSecondPrefixEnds) {
            pos_ = static_cast<int32_t>(static_cast<uint32_t>(pos_) - 1);
            return DecodeStatus::ScanInvalid;
          }
        }
        if (++prefixes > kMaxPrefixRun) return DecodeStatus::ScanInvalid;
        r_.index = b == 0xDD ? 1 : 2;
        continue;
      }
      if (b == 0xED) {
        if (r_.index) return DecodeStatus::ScanInvalid;
        return edPage();
      }
      return mainPage(b);
    }
  }

  DecodeStatus mainPage(uint8_t op) {
    using namespace z80text;
    if (const char* fixed = kFixed.text[op]) {
      lit(fixed);
      r_.flow = kFixed.flow[op];
      return DecodeStatus::Delivered;
    }
    const int y = (op >> 3) & 7, z = op & 7, p = (op >> 4) & 3;
    switch (op) {
      case 0x10:
        lit("DJNZ ");
        relative();
        r_.flow = kFlowDjnz;
        return DecodeStatus::Delivered;
      case 0x18:
        lit("JR ");
        relative();
        r_.flow = kFlowJr;
        return DecodeStatus::Delivered;
      case 0x22:
        lit("LD (");
        address();
        lit("),");
        rp(2);
        return DecodeStatus::Delivered;
      case 0x2A:
        lit("LD ");
        rp(2);
        lit(",(");
        address();
        lit(")");
        return DecodeStatus::Delivered;
      case 0x32:
        lit("LD (");
        address();
        lit("),A");
        return DecodeStatus::Delivered;
      case 0x3A:
        lit("LD A,(");
        address();
        lit(")");
        return DecodeStatus::Delivered;
      case 0xC3:
        lit("JP ");
        address();
        r_.flow = kFlowJpNN;
        return DecodeStatus::Delivered;
      case 0xCD:
        lit("CALL ");
        address();
        return DecodeStatus::Delivered;
      case 0xD3:
        lit("OUT (");
        h_.number2(t_, fetch());
        lit("),A");
        return DecodeStatus::Delivered;
      case 0xDB:
        lit("IN A,(");
        h_.number2(t_, fetch());
        lit(")");
        return DecodeStatus::Delivered;
      case 0xE3:
        lit("EX (SP),");
        rp(2);
        return DecodeStatus::Delivered;
      case 0xE9:
        lit("JP (");
        rp(2);
        lit(")");
        r_.flow = kFlowJpIndirect;
        return DecodeStatus::Delivered;
      case 0xF9:
        lit("LD SP,");
        rp(2);
        return DecodeStatus::Delivered;
      default:
        break;
    }
    if (op >= 0x40 && op < 0x80) {
      lit("LD ");
      if (z == 6) {
        regNS(y);
        lit(",");
        regNS(6);
      } else if (y == 6) {
        regNS(6);
        lit(",");
        regNS(z);
      } else {
        reg(y);
        lit(",");
        reg(z);
      }
      return r_.index && !indexUsed_ ? DecodeStatus::MainInvalid : DecodeStatus::Delivered;
    }
    if (op >= 0x80 && op < 0xC0) {
      lit(kArith[y]);
      reg(z);
      return DecodeStatus::Delivered;
    }
    switch (op & 0xC7) {
      case 0xC0:
        lit("RET ");
        lit(kCond[y]);
        r_.flow = kFlowRetCC;
        return DecodeStatus::Delivered;
      case 0xC2:
        lit("JP ");
        lit(kCond[y]);
        h_.separator(t_);
        address();
        r_.flow = kFlowJpCC;
        return DecodeStatus::Delivered;
      case 0xC4:
        lit("CALL ");
        lit(kCond[y]);
        h_.separator(t_);
        address();
        r_.flow = kFlowCallCC;
        return DecodeStatus::Delivered;
      case 0xC6:
        lit(kArith[y]);
        h_.byte(t_, fetch());
        return DecodeStatus::Delivered;
      case 0xC7:
        lit("RST ");
        h_.number2(t_, static_cast<uint8_t>(8 * y));
        r_.flow = kFlowRst;
        return DecodeStatus::Delivered;
      case 0x04:
        lit("INC ");
        reg(y);
        return DecodeStatus::Delivered;
      case 0x05:
        lit("DEC ");
        reg(y);
        return DecodeStatus::Delivered;
      case 0x06:
        lit("LD ");
        reg(y);
        lit(",");
        h_.byte(t_, fetch());
        return DecodeStatus::Delivered;
      default:
        break;
    }
    if ((op & 0xE7) == 0x20) {
      if (r_.index) return DecodeStatus::MainInvalid;
      lit("JR ");
      lit(kCond[(op >> 3) & 3]);
      h_.separator(t_);
      relative();
      r_.flow = kFlowJrCC;
      return DecodeStatus::Delivered;
    }
    switch (op & 0xCF) {
      case 0x01:
        lit("LD ");
        rp(p);
        lit(",");
        h_.word(t_, fetchWord());
        return DecodeStatus::Delivered;
      case 0x03:
        lit("INC ");
        rp(p);
        return DecodeStatus::Delivered;
      case 0x09:
        lit("ADD ");
        rp(2);
        lit(",");
        rp(p);
        return DecodeStatus::Delivered;
      case 0x0B:
        lit("DEC ");
        rp(p);
        return DecodeStatus::Delivered;
      case 0xC1:
        lit("POP ");
        rpAF(p);
        return DecodeStatus::Delivered;
      case 0xC5:
        lit("PUSH ");
        rpAF(p);
        return DecodeStatus::Delivered;
      default:
        break;
    }
    return DecodeStatus::MainInvalid;
  }

  DecodeStatus cbPage() {
    using namespace z80text;
    if (r_.index) {
      disp_ = static_cast<int8_t>(fetch());
      dispRead_ = true;
    }
    const uint8_t op = fetch();
    const int y = (op >> 3) & 7, z = op & 7;
    if (op < 0x40) {
      lit(kRot[y]);
    } else {
      lit(op < 0x80 ? "BIT " : op < 0xC0 ? "RES " : "SET ");
      t_.put(static_cast<char>('0' + y));
      lit(",");
    }
    regNS(z);
    return DecodeStatus::Delivered;
  }

  DecodeStatus edPage() {
    using namespace z80text;
    const uint8_t op = fetch();
    const int y = (op >> 3) & 7, p = (op >> 4) & 3;
    r_.longForm = op == 0x63 || op == 0x6B;
    switch (op & 0xCF) {
      case 0x42:
        lit("SBC HL,");
        rp(p);
        return DecodeStatus::Delivered;
      case 0x43:
        lit("LD (");
        address();
        lit("),");
        rp(p);
        return DecodeStatus::Delivered;
      case 0x4A:
        lit("ADC HL,");
        rp(p);
        return DecodeStatus::Delivered;
      case 0x4B:
        lit("LD ");
        rp(p);
        lit(",(");
        address();
        lit(")");
        return DecodeStatus::Delivered;
      default:
        break;
    }
    if (const char* fixed = kEd.text[op]) {
      lit(fixed);
      r_.flow = kEd.flow[op];
      return DecodeStatus::Delivered;
    }
    switch (op) {
      case 0x71:
        lit("OUT(C),");
        h_.number2(t_, h_.outC0Value());
        r_.flow = kFlowOutC0;
        return DecodeStatus::Delivered;
      case 0x27:
        lit("TEST ");
        h_.byte(t_, fetch());
        return DecodeStatus::Delivered;
      case 0x34:
      case 0x35:
      case 0x36:
        lit(op == 0x34 ? "ADD HL," : op == 0x35 ? "ADD DE," : "ADD BC,");
        h_.word(t_, fetchWord());
        return DecodeStatus::Delivered;
      case 0x8A: {
        // The Next takes this one operand high byte first.
        const uint32_t hi = fetch();
        lit("PUSH ");
        h_.word(t_, (hi << 8) | fetch());
        return DecodeStatus::Delivered;
      }
      case 0x91:
        lit("NEXTREG ");
        h_.byte(t_, fetch());
        lit(",");
        h_.byte(t_, fetch());
        return DecodeStatus::Delivered;
      case 0x92:
        lit("NEXTREG ");
        h_.byte(t_, fetch());
        t_.raw(",a");
        return DecodeStatus::Delivered;
      default:
        break;
    }
    if ((op & 0xC7) == 0x40) {
      lit("IN ");
      lit(kRegIO[y]);
      t_.raw(",(C)");
      return DecodeStatus::Delivered;
    }
    if ((op & 0xC7) == 0x41) {
      lit("OUT (C),");
      lit(kRegIO[y]);
      return DecodeStatus::Delivered;
    }
    return DecodeStatus::Invalid;
  }

  Hooks& h_;
  DecodeResult& r_;
  DecodeText& t_;
  int32_t pos_ = 0;
  int8_t disp_ = 0;
  bool indexUsed_ = false;
  bool dispRead_ = false;
  bool truncated_ = false;
};

template <class Hooks>
inline void Z80Decode(Hooks& hooks, int32_t start, DecodeResult& result) {
  Z80Decoder<Hooks>(hooks, result).decode(start);
}

}  // namespace tarn
