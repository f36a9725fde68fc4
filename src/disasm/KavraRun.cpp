// Kavra's run over a definition, its commands and its instruction decoder.
#include <fstream>
#include <iterator>

#include "assembler/CommonServices.h"
#include "disasm/Kavra.h"
#include "disasm/Z80Decoder.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"

namespace tarn {

namespace {

// The decoder's hooks for Kavra: lower case, labels for addresses, the
// definition's data labels and displacement names for operands.
struct KavraHooks {
  static constexpr bool kLower = true;
  // A second DD or FD ends the scan and is handed back. For DD FD 21 the first call reports length
  // 1, DD becomes a data byte, and the next call starts at FD.
  static constexpr bool kSecondPrefixEnds = true;
  Kavra& k;
  const MemoryImage& memory;

  // Every position yields a byte, a negative one from the discard cell, so a decode for Kavra
  // never runs out of bytes and ends only through the opcode rules.
  bool fetch(int32_t position, uint8_t& b) const {
    const uint32_t cell =
        position < 0 ? DiscardCell : memory.MapAddressToCell(static_cast<uint32_t>(position));
    b = memory.MemCells[cell].Value;
    return true;
  }
  // Both passes come through here. Marks set in pass 1 stay for pass 2, so a target that lies
  // further back in the output is known by the time pass 2 writes its line.
  void address(DecodeText& t, int32_t a) {
    k.KavraMarkLabel(a);
    t.raw(k.KavraLabelText(a));
  }
  void relative(DecodeText& t, int32_t a) { address(t, a); }
  void word(DecodeText& t, uint32_t v) { t.raw(k.KavraWordText(static_cast<int32_t>(v))); }
  void byte(DecodeText& t, uint8_t v) { t.raw(k.KavraByteText(v)); }
  void number2(DecodeText& t, uint8_t v) { t.raw(k.KavraNumberText(2, v)); }
  void separator(DecodeText& t) { t.raw(k.KavraConditionSeparator()); }
  void indexed(DecodeText& t, int reg, int d) { t.raw(k.KavraOffsetText(reg, d)); }
  uint8_t outC0Value() const { return k.options.OutC0Value; }
};

// Instructions after which Kavra leaves an empty line.
constexpr uint32_t kKavraFlowEnd = kFlowJpIndirect | kFlowRet | kFlowJpNN | kFlowDjnz | kFlowJr |
                                   kFlowJpCC | kFlowRetCC | kFlowJrCC | kFlowRetn | kFlowReti |
                                   kFlowOutC0;

// Lengths past the end of the image are refused: nothing of the image lies
// there, and the loops would only write lines of the discard cell.
constexpr int64_t kLongestLength = kMemCellCount;

// Because index is 1-based, using it as a 0-based offset skips the separator itself: with "d5 abc"
// and index 3 the result is "abc". A separator in last place, or none, gives an empty string.
std::string restAfter(const std::string& line, int index) {
  // index: 1-based position of the separator before the rest.
  if (index < 1 || static_cast<std::size_t>(index) >= line.size()) return {};
  return line.substr(static_cast<std::size_t>(index));
}

// Unlike restAfter, index ends on the first character wanted, hence the minus one. For "t0 clear"
// it moves from 3 to 4 and the result is "clear". An index equal to the line's size is still
// valid, as it names the last character.
std::string restAfterBlanks(const std::string& line, int index) {
  SkipBlanks(line, index);
  if (index < 1 || static_cast<std::size_t>(index) > line.size()) return {};
  return line.substr(static_cast<std::size_t>(index) - 1);
}

}  // namespace

// Writes one instruction, or the data bytes standing in for it, at KavraPos. The 'i' command calls
// this until its length is used up, so each call has to move KavraPos forward.
void Kavra::KavraDecodeOne() {
  KavraHooks hooks{*this, memory_};
  DecodeResult r;
  const int32_t start = KavraPos;
  Z80Decode(hooks, start, r);
  // A length of at least 1 keeps the caller's loop moving.
  const int32_t length = r.length < 1 ? 1 : r.length;
  switch (r.status) {
    case DecodeStatus::Delivered:
      if (options.cbDissForAncientTarn && r.halfUsed) {
        // For an assembler without the index halves: the prefix on its own,
        // then the rest as the H/L form.
        KavraPos = start;
        // Only the prefix is consumed, so the following call sees the opcode without it. DD 7C
        // gives "ix" on one line, then 7C decodes as "ld a,h".
        advance(1);
        KavraEmitLine(start, 1, r.index == 1 ? "ix" : "iy", " ");
        return;
      }
      KavraPos = start;
      advance(length);
      if (r.longForm) {
        // Assembled again, the instruction would take its short form: the
        // bytes keep it, with the instruction beside them.
        std::string bytes = "db ";
        for (int32_t i = 0; i < length; ++i)
          bytes += (i ? "," : "") + KavraNumberText(2, byteAt(static_cast<int64_t>(start) + i));
        KavraEmitLine(start, length, bytes, r.text.str());
      } else {
        KavraEmitLine(start, length, r.text.str(), " ");
      }
      // RST and conditional CALL have flow bits that are not in this mask, and a plain CALL has
      // none, so no empty line follows them.
      if (r.flow & kKavraFlowEnd) KavraWriteLine("");
      return;
    // The prefix changed nothing, so it alone becomes data and the opcode is decoded by the next
    // call. DD 00 gives one data byte for DD, then "nop".
    case DecodeStatus::IndexUnused:
      KavraPos = start;
      KavraDefb(1, 8, false);
      return;
    // Reached, for example, by DD 41, a register load that names neither H, L nor (HL). The remark
    // is followed by both consumed bytes as data, through the default case.
    case DecodeStatus::MainInvalid:
      KavraWriteLine("; Um???");
      [[fallthrough]];
    default:
      KavraPos = start;
      KavraDefb(length, 8, false);
      return;
  }
}

// Drops just the two marks that belong to a single run. Other bits, kNoLabel among them, survive
// into the next run.
void Kavra::clearRunMarks() {
  for (uint32_t a = 0; a <= 0xFFFF; ++a)
    marks_[memory_.MapAddressToCell(a)] &= static_cast<uint8_t>(~(kLabelWanted | kEmitted));
}

// Runs the definition twice from position 0: pass 1 collects symbols, labels and loaded files,
// pass 2 works with the complete set. Both passes must walk the same addresses, or labels marked
// in the first would not meet their lines in the second. Any KavraError stops the run and
// suppresses the closing equ lines.
void Kavra::KavraDisassemble() {
  KavraIsSpectrum = IsModel48K(options.combMachineType) || IsModel128K(options.combMachineType) ||
                    IsModelPlus2(options.combMachineType) || IsModelPlus3(options.combMachineType);
  clearRunMarks();
  KavraLastLineEmpty = 1;
  KavraNotes_.clear();
  KavraResetSymbols();
  KavraPass = 1;
  KavraError = 0;
  mOutput.clear();
  mOutput.beginUpdate();
  for (std::string& name : KavraOffsetNames_) name.clear();
  KavraOffsetSet = 0;
  KavraGraphicsWidth = 1;
  KavraDefaultToHex = options.cbDefaultToHex ? 1 : 0;

  // An open loop: the body runs still due, the current one included, and the index of its '['
  // line.
  struct Loop {
    int64_t count;
    int32_t line;
  };
  std::vector<Loop> loops;
  const std::vector<std::string>& lines = mDefn.lines();
  while (!KavraError && KavraPass <= 2) {
    KavraAddNote(0, "", 1);
    KavraPos = 0;
    KavraLineIndex = 0;
    KavraError = 0;
    loops.clear();  // every pass starts outside any loop
    plantOffsets();
    while (!KavraError && KavraLineIndex < static_cast<int32_t>(lines.size())) {
      const std::string& line = lines[static_cast<std::size_t>(KavraLineIndex)];
      if (line.size() >= 2 && line[0] == '[') {
        if (static_cast<int>(loops.size()) >= kMaxLoops) {
          KavraError = 1;
        } else {
          int index = 2;
          int64_t count = 0;
          // A '[' line whose count cannot be parsed runs its body once.
          if (!KavraParseNumber(line, index, count)) count = 1;
          loops.push_back({count, KavraLineIndex});
        }
      } else if (line == "]") {
        if (loops.empty()) {
          KavraMessage("] without an open loop");
          // The count is tested after the body, so "[3" goes 3, 2, 1, 0 and runs it three times,
          // while a count of 0 or less still runs it once.
          KavraError = 1;
        } else if (--loops.back().count > 0) {
          // This points at the '[' line, and the increment below then steps to the first body
          // line. Landing on '[' itself would open another loop on every round.
          KavraLineIndex = loops.back().line;
        } else {
          loops.pop_back();
        }
      } else {
        KavraRunCommand(line);
      }
      ++KavraLineIndex;
      if (ProcessMessages) ProcessMessages();
    }
    // An unclosed '[' is caught at the end of either pass, so pass 2 is not entered with a broken
    // definition.
    if (!KavraError && !loops.empty()) {
      KavraMessage("The definition ends inside a loop");
      KavraError = 1;
    }
    ++KavraPass;
  }

  if (!KavraError) {
    // The loop leaves the pass counter at 3; it goes back to 2 before the remaining lines are
    // written.
    KavraPass = 2;
    // A label that is wanted but not emitted has no line of its own in the listing, so it is
    // defined by an equ line. Address 0 is handled ahead of the symbols.
    if (hasMark(0, kLabelWanted) && !hasMark(0, kEmitted)) {
      setMark(0, kEmitted);
      addressEquLine(0);
    }
    // Symbols are numbered from 1. Kind 2 holds data names, which get a line each. Other kinds are
    // addresses, and setting kEmitted keeps a second symbol with the same value, or the sweep
    // below, from repeating the line.
    for (int32_t i = 1; i <= KavraSymbolCount; ++i) {
      const TKavraSymbol& s = symbol(i);
      if (s.Kind == 2) {
        dataEquLine(s.Name, s.Value);
      } else if (!hasMark(s.Value, kEmitted)) {
        setMark(s.Value, kEmitted);
        addressEquLine(s.Value);
      }
    }
    // What is left are wanted addresses that neither the listing nor a symbol has covered.
    for (int32_t a = 0; a <= 0xFFFF; ++a)
      if (hasMark(a, kLabelWanted) && !hasMark(a, kEmitted)) addressEquLine(a);
  }
  mOutput.endUpdate();
  KavraNotes_.clear();
}

// Brings the position to exactly start + length when a command ended elsewhere. An 'i' of length 1
// on C3 34 12 consumes three bytes, so the origin is set back to start + 1 with the message.
void Kavra::afterData(int32_t start, int64_t length) {
  const int64_t end = static_cast<int64_t>(start) + length;
  if (KavraPos != end) KavraSetOrigin(static_cast<int32_t>(end), "Data size error!");
}

// Reads a length that may not exceed the image size. On failure it has already reported the
// message and set KavraError, so callers just return.
bool Kavra::lengthArg(const std::string& line, int& index, int64_t& value, const char* message) {
  if (KavraParseLength(line, index, value) && value <= kLongestLength) return true;
  KavraMessage(message);
  KavraError = 1;
  return false;
}

// Copies a file into memory from KavraPos on without moving KavraPos. A file that cannot be read
// leaves a message but not KavraError, so the run continues with memory as it was.
void Kavra::commandFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    KavraMessage("File not found \"" + name + "\"");
    return;
  }
  std::vector<char> data(static_cast<std::size_t>(kFileLimit));
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  const auto n = static_cast<int64_t>(in.gcount());
  // A file shorter than the buffer sets the fail and end-of-file bits in normal use, so only bad()
  // counts as a read error. Bytes beyond kFileLimit are not read.
  if (in.bad()) {
    KavraMessage("File not found \"" + name + "\"");
    return;
  }
  for (int64_t i = 0; i < n; ++i) {
    const int64_t a = static_cast<int64_t>(KavraPos) + i;
    if (a < 0 || a >= static_cast<int64_t>(kMemCellCount)) continue;
    memory_.MemCells[memory_.MapAddressToCell(static_cast<uint32_t>(a))].Value =
        static_cast<uint8_t>(data[static_cast<std::size_t>(i)]);
    // Loading lifts the no-label mark, so an 'e' line has to come after the 'f' line that fills
    // its address.
    clearMark(a, kNoLabel);
  }
  if (TarnShowHex) TarnShowHex();
}

void Kavra::KavraRunCommand(const std::string& line) {
  if (line.empty() || line[0] == ';') return;
  const char cmd = line[0];
  // Positions are 1-based, so 2 is the character right after the command letter.
  int index = 2;
  int64_t v = 0;
  const int32_t start = KavraPos;
  switch (cmd) {
    case '.':
      // Names are added in pass 1 only, since the symbol table is kept for pass 2. The name starts
      // at the third character: ". abc" names the current position "abc".
      if (KavraPass == 1) KavraAddSymbol(line.size() > 2 ? line.substr(2) : "", KavraPos, 1);
      return;
    case '_':
      KavraWriteLine("");
      return;
    case 'c':
      KavraWriteLine(line.substr(1));
      return;
    case 'f':
      // The bytes stay in memory, so pass 2 need not load them again.
      if (KavraPass == 1) commandFile(line.substr(1));
      return;
    case 'Z':
      return;
    case 'o':
      if (!KavraParseNumber(line, index, v)) {
        KavraMessage("o command without valid number");
        KavraError = 1;
        return;
      }
      KavraSetOrigin(static_cast<int32_t>(v), "");
      return;
    case 'r': {
      if (!KavraParseNumber(line, index, v)) {
        KavraMessage("r command without valid start address");
        KavraError = 1;
        return;
      }
      int64_t e = 0;
      if (!KavraParseNumber(line, index, e)) {
        KavraMessage("r command without valid end address");
        KavraError = 1;
        return;
      }
      KavraAutoLabelStart = static_cast<int32_t>(v);
      KavraAutoLabelEnd = static_cast<int32_t>(e);
      return;
    }
    case 'l':
    case 'L':
    case 'e':
    case 'E': {
      if (!KavraParseLength(line, index, v)) {
        KavraMessage("l or L command without valid address");
        KavraError = 1;
        return;
      }
      // The argument is checked in both passes, but labels and names are recorded once.
      if (KavraPass != 1) return;
      const std::string name = restAfter(line, index);
      KavraMarkLabel(v);
      if (!name.empty()) KavraAddSymbol(name, static_cast<int32_t>(v), 1);
      // The range is tested before marking, as the parsed value need not be an address inside the
      // image.
      if ((cmd == 'e' || cmd == 'E') && v >= 0 && v < static_cast<int64_t>(kMemCellCount))
        setMark(v, kNoLabel);
      return;
    }
    case 'd': {
      if (!KavraParseLength(line, index, v)) {
        KavraMessage("d command without valid address");
        KavraError = 1;
        return;
      }
      if (KavraPass != 1) return;
      const std::string name = restAfter(line, index);
      // The first data name for a value wins; later 'd' lines with the same value are ignored.
      if (!name.empty() && findSymbolByValue(static_cast<int32_t>(v), 2) < 0)
        KavraAddSymbol(name, static_cast<int32_t>(v), 2);
      return;
    }
    case 'a':
      if (!lengthArg(line, index, v, "a command without valid length")) return;
      KavraDefbText(v, options.TidyCommentColumn);
      afterData(start, v);
      return;
    case 'b':
    case 'B':
      if (!lengthArg(
              line, index, v,
              cmd == 'b' ? "b command without valid length" : "B command without valid length"))
        return;
      KavraDefb(v, 8, cmd == 'b');
      afterData(start, v);
      return;
    case 'h': {
      if (!lengthArg(line, index, v, "h command without valid length")) return;
      int64_t per = 0;
      // The second number is optional and falls back to 32.
      if (!KavraParseLength(line, index, per)) per = 32;
      KavraDefh(v, per, false);
      afterData(start, v);
      return;
    }
    case 'w':
    case 'W':
      if (!lengthArg(
              line, index, v,
              cmd == 'w' ? "w command without valid length" : "W command without valid length"))
        return;
      KavraDefw(v, 8, cmd == 'w');
      afterData(start, v);
      return;
    case 's': {
      if (!lengthArg(line, index, v, "s command without valid length")) return;
      int64_t fill = 0;
      if (!KavraParseNumber(line, index, fill)) {
        KavraError = 1;
        return;
      }
      // The fill value is cut to its low byte, so 256 fills with 0.
      KavraDefs(v, static_cast<uint8_t>(fill), true);
      afterData(start, v);
      return;
    }
    case 'z':
      if (!lengthArg(line, index, v, "z command without valid length")) return;
      KavraDefs(v, 0, false);
      afterData(start, v);
      return;
    case 'i': {
      if (!lengthArg(line, index, v, "i command without valid length")) return;
      // Counted in bytes consumed, so a position that wraps cannot run on.
      int64_t done = 0;
      // The test comes before each instruction, so the last one may reach past v; afterData then
      // corrects the position.
      while (!KavraError && done < v) {
        const int32_t before = KavraPos;
        KavraDecodeOne();
        done += static_cast<uint32_t>(KavraPos) - static_cast<uint32_t>(before);
      }
      afterData(start, v);
      return;
    }
    case 'g':
    case '2':
    case '3':
    case '4': {
      const std::string message = std::string(1, cmd) + " command without valid length";
      if (!lengthArg(line, index, v, message.c_str())) return;
      KavraDefg(cmd == 'g' ? 1 : cmd - '0', v);
      afterData(start, v);
      return;
    }
    case 'G': {
      if (!KavraParseLength(line, index, v)) {
        KavraMessage("G command without valid width");
        KavraError = 1;
        return;
      }
      // The settings are stored one by one. A missing width stops the run, while a missing OFF or
      // ON code leaves just a message and keeps what was set before it.
      KavraGraphicsWidth = static_cast<int32_t>(v);
      int64_t c = 0;
      if (!KavraParseLength(line, index, c)) {
        KavraMessage("G command without valid OFF code");
        return;
      }
      KavraGraphicsOffChar = static_cast<char>(c);
      if (!KavraParseLength(line, index, c)) {
        KavraMessage("G command without valid ON code");
        return;
      }
      KavraGraphicsOnChar = static_cast<char>(c);
      return;
    }
    case 'C':
    case 'H': {
      if (!KavraParseNumber(line, index, v)) {
        KavraMessage(cmd == 'C' ? "C command without valid number"
                                : "H command without valid number");
        KavraError = 1;
        return;
      }
      const std::string text = static_cast<std::size_t>(index) <= line.size()
                                   ? line.substr(static_cast<std::size_t>(index) - 1)
                                   : std::string();
      if (cmd == 'C')
        KavraAddNote(static_cast<int32_t>(v), text, 0);
      else
        KavraAddNote(static_cast<int32_t>(v), text + " ", 1);
      return;
    }
    case 't': {
      if (!ParseNumberDecDefault(line, index, v)) {
        KavraError = 1;
        return;
      }
      // Selects the set of displacement names that later 'x' and 'y' lines fill, held within 0 to
      // 31. "clear" empties it for both index registers.
      KavraOffsetSet = static_cast<int32_t>(v < 0 ? 0 : v > 31 ? 31 : v);
      if (restAfterBlanks(line, index) == "clear")
        for (int reg = 0; reg < 2; ++reg)
          for (int d = -128; d <= 128; ++d) offsetName(reg, KavraOffsetSet, d).clear();
      return;
    }
    case 'x':
    case 'y':
      // A displacement is a signed byte, so anything outside -128 to 127 stops the run. With no
      // text after the number, the stored name becomes empty.
      if (!ParseNumberDecDefault(line, index, v) || v < -128 || v > 127) {
        KavraError = 1;
        return;
      }
      offsetName(cmd == 'x' ? 0 : 1, KavraOffsetSet, static_cast<int>(v)) =
          restAfterBlanks(line, index);
      return;
    default:
      // The pass is forced to 2 ahead of the write, just as KavraDisassemble does before its equ
      // lines, and the error then ends the run.
      KavraPass = 2;
      KavraWriteLine("Didn't understand this : " + line);
      KavraError = 1;
      return;
  }
}

}  // namespace tarn
