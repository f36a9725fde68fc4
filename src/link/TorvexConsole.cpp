// The link console: command lines, the dump and disassembly paging modes,
// modify lines and the file transfers.
#include <cstdio>
#include <fstream>

#include "disasm/LineDisassembler.h"
#include "link/TorvexLink.h"

namespace tarn {

namespace {

// Pads with zeros but does not cut: a larger value prints more digits, so callers that need a
// fixed width mask the value first.
std::string hexDigits(uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

char Torvex_PrintableChar(uint8_t c) {
  return c >= 32 && c <= 127 ? static_cast<char>(c) : '.';
}

constexpr int kKeyUp = 1, kKeyDown = 2, kKeyPageUp = 5, kKeyPageDown = 6, kKeyEnter = 13,
              kKeySpace = 32;

const char kUnknownCommand[] = "Unknown command - not t,m,d,c,e,b,x,i,o,u,l,?,/,r,w,<,>,fr,fw,z";

}  // namespace

// Sets value just on success, so a caller's earlier value survives a missing argument.
bool TorvexLink::Torvex_EvalArg(uint32_t& value) {
  // A failed evaluation leaves the scan at the item it failed on, so that
  // the caller can look at what stands there instead.
  const int32_t position = LinkEval.Index();
  if (!LinkEval.Evaluate()) {
    LinkEval.SetIndex(position);
    return false;
  }
  value = static_cast<uint32_t>(LinkEval.Value);
  return true;
}

// The first character, or the pair fr or fw, picks the command and the rest of the line is handed
// to LinkEval. The commands t, d and m merely start something here: their first request goes out,
// and the later steps take their place from the members set now.
void TorvexLink::Torvex_Command(const std::string& line) {
  if (line.empty()) return;
  const char first = line[0];
  const char second = line.size() > 1 ? line[1] : '\0';
  // Both letters must have the same case. "fR" is not taken as a pair and ends up as an unknown
  // command.
  const bool twoLetter = (first == 'f' && (second == 'r' || second == 'w')) ||
                         (first == 'F' && (second == 'R' || second == 'W'));
  // Numbers are hexadecimal unless written otherwise, so "t 100" dumps from 256.
  LinkEval.SetDefRadix(16);
  LinkEval.SetExpr(line.substr(twoLetter ? 2 : 1));
  uint32_t a = 0, b = 0, c = 0;
  if (twoLetter) {
    if (second == 'r' || second == 'R') {
      if (Torvex_EvalArg(a) && Torvex_EvalArg(b)) startBlockRead(a, b);
    } else if (Torvex_EvalArg(a) && Torvex_EvalArg(b) && Torvex_EvalArg(c)) {
      startBlockWrite(a, b, static_cast<uint8_t>(c));
    }
    return;
  }
  switch (first) {
    case 't':
    case 'T':
      // Without an address the dump starts again at the last address given, not where paging
      // stopped; d does the same.
      if (Torvex_EvalArg(a)) DumpStart = a;
      DumpAddress = DumpStart;
      // Set before the request, so that keys pressed ahead of the reply do not send a second one.
      DumpBusy = true;
      Torvex_RequestRead(DumpAddress, 16, 1, 0);
      KeyMode = 1;
      break;
    case 'd':
    case 'D':
      if (Torvex_EvalArg(a)) DisStart = a;
      DisAddress = DisStart;
      DisBusy = true;
      Torvex_RequestRead(DisAddress, 6, 12, 0);
      KeyMode = 2;
      break;
    case 'm':
    case 'M':
      // LinkEval keeps the rest of the line, and these fields say how far it has been worked
      // through. A new line must start with no open loops and no half-sent string.
      ModifyState = 0;
      ModifyDepth = 0;
      modifyStringOffset_ = 0;
      Torvex_ModifyStep();
      break;
    case 'c':
    case 'C':
      if (Torvex_EvalArg(a))
        Torvex_RequestCall(a, 0, 0);
      else
        Torvex_WriteLn("Invalid address");
      break;
    case 'i':
    case 'I':
    case 'r':
    case 'R':
      if (!Torvex_EvalArg(a)) {
        Torvex_WriteLn("Invalid address");
        break;
      }
      // Registers are addressed above the 64 KB of ports, at 10000h plus the low byte: "r 243"
      // asks for 10043h. The address is kept because showByteRead compares the reply with it.
      InRequestAddress = (first == 'r' || first == 'R') ? 0x10000 + (a % 256) : a;
      Torvex_RequestIn(InRequestAddress, (first == 'r' || first == 'R') ? 10 : 9, 0);
      break;
    case 'o':
    case 'O':
    case 'w':
    case 'W':
      if (!Torvex_EvalArg(a)) {
        Torvex_WriteLn("Invalid address");
      } else if (!Torvex_EvalArg(b)) {
        Torvex_WriteLn("Invalid data");
      } else {
        if (first == 'w' || first == 'W') a = 0x10000 + (a % 256);
        Torvex_RequestOut(a, static_cast<uint8_t>(b), 0, 0);
      }
      break;
    case 'u':
    case 'U':
    case 'l':
    case 'L':
      if (Torvex_EvalArg(a) && Torvex_EvalArg(b) && Torvex_EvalArg(c)) {
        if (first == 'u' || first == 'U')
          Torvex_RequestCopyUp(a, b, c);
        else
          Torvex_RequestCopyDown(a, b, c);
      }
      break;
    case 'x':
    case 'X':
      if (Torvex_EvalArg(a))
        Torvex_RequestOptions(a);
      else
        Torvex_WriteLn("Invalid options");
      break;
    case 'b':
    case 'B':
      // A plain "b" means "b 1". Option 0 calls address 0, while 1 and 2 are written to 10002h,
      // which is register 2 in the numbering used by w.
      if (!Torvex_EvalArg(a)) a = 1;
      if (a == 0)
        Torvex_RequestCall(0, 0, 0);
      else if (a == 1 || a == 2)
        Torvex_RequestOut(0x10002, static_cast<uint8_t>(a), 0, 0);
      else
        Torvex_WriteLn("Invalid option, expected [0,1,2]");
      break;
    case '?':
      Torvex_RequestIdentify(8, 0);
      break;
    case '/': {
      const std::size_t from = line.find_first_not_of(' ', 1);
      Torvex_RequestText(from == std::string::npos ? "" : line.substr(from), 8, 0);
      break;
    }
    case '<':
      // File loads and block sending share the transfer fields and Torvex_WriteNextChunk, so the
      // flag must no longer say that blocks are being sent.
      SendingBlocks = false;
      if (evalTransferArgs(line)) loadFile(XferFileName);
      break;
    case '>':
      if (evalTransferArgs(line)) saveFile();
      break;
    case 'z':
    case 'Z':
      if (Torvex_EvalArg(a)) {
        BulkA = a;
        Torvex_RequestValueText(a, LinkEval.RemainingStr());
      }
      break;
    case 'e':
    case 'E':
      env_.showSourcePage();
      break;
    default:
      Torvex_WriteLn(kUnknownCommand);
      break;
  }
}

// The address, length and file of < and >. The length is checked before
// anything is allocated for it. An absolute path begins with "/", which the
// expressions would read as a division: a word beginning with "/" ends them
// and starts the file name.
bool TorvexLink::evalTransferArgs(const std::string& line) {
  // In "< 8000 100 /tmp/a" the evaluator is given " 8000 100" and the name is "/tmp/a". Without
  // such a path the name is whatever follows the second expression.
  const std::size_t path = line.find(" /");
  if (path != std::string::npos) LinkEval.SetExpr(line.substr(1, path - 1));
  uint32_t address = 0, length = 0;
  if (!Torvex_EvalArg(address) || !Torvex_EvalArg(length)) return false;
  if (length < 1 || length > kMaxConsoleLength) {
    Torvex_WriteLn("Invalid length");
    return false;
  }
  // Stored after the checks, so a rejected command leaves the transfer fields as they were.
  XferStart = address;
  XferLength = length;
  XferFileName = path != std::string::npos ? line.substr(path + 1) : LinkEval.RemainingStr();
  return true;
}

void TorvexLink::loadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    Torvex_WriteLn("Cannot open file " + name);
    return;
  }
  Torvex_SetProgress(0, progressMaximum_);
  // The length comes from the command, not from the file: 10 bytes loaded with length 16 are
  // followed by six zeros.
  XferData.assign(XferLength, 0);
  file.read(reinterpret_cast<char*>(XferData.data()), static_cast<std::streamsize>(XferLength));
  XferPos = XferStart;
  Torvex_WriteNextChunk();
}

void TorvexLink::saveFile() {
  XferData.assign(XferLength, 0);
  XferPos = XferStart;
  Torvex_SaveNextChunk();
}

void TorvexLink::showByteRead() {
  if (InRequestAddress != ReplyAddress) return;
  Torvex_Write("\r\x1B" + hexDigits(ReplyData[0], 2) + "\r\n");
}

// A reply for another address prints nothing, but it still frees the dump and uses up one repeat,
// so paging cannot get stuck on it.
void TorvexLink::Torvex_DumpLine() {
  if (DumpAddress == ReplyAddress) {
    std::string line = "\r\x1B" + hexDigits(DumpAddress & 0xFFFFFF, 6) + " ";
    for (int i = 0; i < 16; ++i) line += hexDigits(ReplyData[i], 2) + " ";
    line += " ; ";
    for (int i = 0; i < 16; ++i) line += Torvex_PrintableChar(ReplyData[i]);
    Torvex_Write(line);
  }
  // Must be cleared before dumpPage, which does nothing while a read is under way.
  DumpBusy = false;
  if (DumpRepeat > 0) {
    --DumpRepeat;
    dumpPage(DumpDirection >= 0 ? 1 : -1);
  }
}

// direction +1 down, -1 up, 0 the same line again.
void TorvexLink::dumpPage(int direction) {
  // The key is dropped, yet Torvex_Key has already set DumpRepeat. Space during a page therefore
  // stops it after the line being read.
  if (DumpBusy) return;
  DumpBusy = true;
  DumpDirection = direction < 0 ? -1 : 1;
  if (direction != 0) {
    // Going up adds -16 as an unsigned number, which wraps to a subtraction: 8000h becomes 7FF0h.
    DumpAddress += static_cast<uint32_t>(16 * direction);
    Torvex_Write(std::string(1, direction > 0 ? '\x02' : '\x01'));
  }
  Torvex_RequestRead(DumpAddress, 16, 1, 0);
}

// Instruction lengths differ, so the next address is known once this line is decoded: three bytes
// at 8000h lead on to 8003h. That is why the listing moves forward alone.
void TorvexLink::Torvex_DisLine() {
  if (DisAddress == ReplyAddress) {
    int length = 1;
    std::string text;
    // Decoding sees the low 16 bits of the address, while the printed line shows 24.
    DisassembleOne(static_cast<uint16_t>(DisAddress), length, ReplyData.data(), 6, text,
                   LineDisassemblerContext{});
    Torvex_Write("\r\x1B" + hexDigits(DisAddress & 0xFFFFFF, 6) + " " + text);
    DisAddress += static_cast<uint32_t>(length);
  }
  DisBusy = false;
  if (DisRepeat > 0) {
    --DisRepeat;
    disNextLine();
  }
}

// The address needs no change here, since Torvex_DisLine has moved it past the last instruction.
void TorvexLink::disNextLine() {
  if (DisBusy) return;
  DisBusy = true;
  Torvex_Write("\x02");
  Torvex_RequestRead(DisAddress, 6, 12, 0);
}

void TorvexLink::leavePaging() {
  Torvex_Write("\n");
  Torvex_Write("\x1B");
  KeyMode = 0;
}

void TorvexLink::Torvex_Key(int key) {
  if (KeyMode == 1) {
    switch (key) {
      case kKeyUp:
      case kKeyPageUp:
        // The key press asks for one line and each reply for another while repeats remain, so a
        // page is nine lines.
        DumpRepeat = key == kKeyPageUp ? 8 : 0;
        dumpPage(-1);
        break;
      case kKeyDown:
      case kKeyEnter:
      case kKeyPageDown:
        DumpRepeat = key == kKeyPageDown ? 8 : 0;
        dumpPage(1);
        break;
      case kKeySpace:
        DumpRepeat = 0;
        dumpPage(0);
        break;
      default:
        leavePaging();
        break;
    }
  } else if (KeyMode == 2) {
    switch (key) {
      case kKeyEnter:
      case kKeyDown:
      case kKeySpace:
      case kKeyPageDown:
        DisRepeat = key == kKeyPageDown ? 8 : 0;
        disNextLine();
        break;
      // The upward keys end up here too, as there is no way back in the disassembly.
      default:
        leavePaging();
        break;
    }
  } else {
    env_.localKeyPress(key);
  }
}

void TorvexLink::modifyDisplay() {
  if (ModifyAddress != ReplyAddress) return;
  Torvex_Write("\r\x1Bm " + hexDigits(ModifyAddress & 0xFFFFFF, 6) + " " +
               hexDigits(ReplyData[0], 2));
}

// Works through the modify line until one request is sent or the line ends, then returns; the next
// call goes on from the saved place. For "m 8000 1 2" the first call writes 01h to 8000h, the
// second 02h to 8001h, and the third reads 8002h to show it.
void TorvexLink::Torvex_ModifyStep() {
  LinkEval.SetDefRadix(16);
  for (;;) {
    uint32_t value = 0;
    if (ModifyState == 0) {
      if (Torvex_EvalArg(value)) {
        ModifyAddress = value;
        ModifyState = 1;
      } else if (LinkEval.Item() == eiIdent && LinkEval.ITxt() == "m") {
        LinkEval.NextItem();
      } else {
        // Without an address the current one is read, so a plain "m" shows the byte where the last
        // modify stopped.
        Torvex_RequestRead(ModifyAddress, 1, 3, 0);
        return;
      }
      continue;
    }
    if (Torvex_EvalArg(value)) {
      // Just the low byte is written: 1234h stores 34h.
      const uint8_t byte = static_cast<uint8_t>(value);
      Torvex_RequestWrite(ModifyAddress, 1, &byte, 2, 0);
      ++ModifyAddress;
      return;
    }
    const TEvalItem item = LinkEval.Item();
    const std::string text = LinkEval.ITxt();
    if (item == eiString) {
      // One write request holds 250 bytes: a longer string goes in parts,
      // the item staying current until its last part is sent.
      const std::string part = text.substr(modifyStringOffset_, 250);
      if (modifyStringOffset_ + part.size() >= text.size()) {
        modifyStringOffset_ = 0;
        LinkEval.NextItem();
      } else {
        modifyStringOffset_ += part.size();
      }
      // An empty string has nothing to write, so the scan moves on instead of sending a request of
      // length 0.
      if (part.empty()) continue;
      const std::vector<uint8_t> bytes(part.begin(), part.end());
      Torvex_RequestWrite(ModifyAddress, static_cast<uint32_t>(bytes.size()), bytes.data(), 2, 0);
      ModifyAddress += static_cast<uint32_t>(bytes.size());
      return;
    }
    // A full stop ends the line without the closing read that the end of the line makes.
    if (item == eiChar && text == ".") return;
    if (item == eiIdent && text == "m") {
      LinkEval.NextItem();
      ModifyState = 0;
      continue;
    }
    if (item == eiChar && text == "[" && ModifyDepth < kModifyLevels) {
      // The saved position is that of the "[" itself, so a jump back has to step over it before
      // the loop's data is read again. The depth test above keeps the index inside ModifyLoops.
      ModifyLoops[ModifyDepth++] = {LinkEval.Index(), 0};
      LinkEval.NextItem();
      continue;
    }
    if (item == eiChar && text == "]") {
      LinkEval.NextItem();
      uint32_t count = 0;
      if (!Torvex_EvalArg(count)) {
        Torvex_WriteLn("MODIFY ERROR! missing repeat count");
        return;
      }
      if (ModifyDepth == 0) {
        Torvex_WriteLn("MODIFY ERROR! wanted data and had unexpected Char {]}");
        return;
      }
      ModifyLoop& level = ModifyLoops[ModifyDepth - 1];
      // The body has already run once when its "]" is reached, so "[ 1 2 ] 3" jumps back after
      // passes 1 and 2 and leaves after pass 3. A count of 0 or 1 gives a single pass.
      ++level.Passes;
      if (level.Passes < count) {
        LinkEval.SetIndex(level.Position);
        LinkEval.NextItem();
      } else {
        --ModifyDepth;
      }
      continue;
    }
    if (item == eiEOL) {
      Torvex_RequestRead(ModifyAddress, 1, 3, 0);
      return;
    }
    // Also a "[" past the deepest level.
    Torvex_WriteLn("MODIFY ERROR! wanted data and had unexpected " + LinkEval.ShowItem());
    return;
  }
}

}  // namespace tarn
