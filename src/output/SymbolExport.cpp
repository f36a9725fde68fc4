#include "output/SymbolExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/Report.h"
#include "assembler/SymbolTable.h"
#include "platform/TextFormat.h"
#include "window/Memo.h"
#include "window/WindowModel.h"

namespace tarn {

namespace {

constexpr const char* kAnonProcPrefix = "TarnAP_";
constexpr std::size_t kNameColumn = 32;
constexpr std::size_t kPositionColumn = 31;

void padTo(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

bool startsWith(std::string_view s, const char* prefix) {
  return s.starts_with(prefix);
}

bool hasPoint(std::string_view s) {
  return s.find('.') != std::string_view::npos;
}

std::string formatFloat(long double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
  return buffer;
}

// The value of a label or constant placed by the value-format bits around
// the padded name.
std::string valueLine(const std::string& named, int32_t v, uint32_t options) {
  std::string h = hexDigits(static_cast<uint32_t>(v), (options & kSymHex8) ? 8 : 4);
  const std::string d = std::to_string(v);
  switch (options & (kSymValueFirst | kSymValueFormatMask)) {
    case 0:
      return named + "EQU $" + h;
    case 1:
      return named + "$" + h;
    case 2:
      return named + "EQU " + d;
    case 3:
      return named + d;
    case kSymValueFirst:
      return h + " " + named;
    case kSymValueFirst | 1:
      return "$" + h + " " + named;
    case kSymValueFirst | 2: {
      // A C long literal whenever the value does not fit the short form.
      const bool isLong = (options & kSymHex8) || h.size() > 4;
      return "0x" + h + (isLong ? "L " : " ") + named;
    }
    default:
      return d + " " + named;
  }
}

std::string segmentLine(const Assembly& a, const std::string& named, int32_t index) {
  const TSegment seg = (index >= 0 && index < kSegmentCount)
                           ? a.Segments[static_cast<std::size_t>(index)]
                           : TSegment{};
  const int64_t estimate = static_cast<int64_t>(seg.PC) - static_cast<int64_t>(seg.Base);
  std::string line = named + "EQU $" + hexDigits(seg.Base, 6) + "; Length = $" +
                     hexDigits(seg.Size, 6) + ", Final PC = $" + hexDigits(seg.PC, 6) +
                     ", Est. size = $";
  appendHexDigits(line, static_cast<uint64_t>(estimate), estimate < 0 ? 16 : 6);
  return line;
}

// The standard form's line of one symbol; false when the options leave it out.
bool standardLine(Assembly& a, const TRec& r, uint32_t options, int32_t maxLen, std::string& out) {
  std::string named = r.Name.substr(0, static_cast<std::size_t>(maxLen));
  named.push_back(' ');
  padTo(named, kNameColumn);

  const bool shown = (options & kSymListInternal) || !r.bInternal || r.RefCount != 0;
  const bool anonHidden = !(options & kSymListAnonProcs) && startsWith(r.Name, kAnonProcPrefix);
  const TExpSort sort = r.Val.Sort();

  if (r.Mode == T_Segment) {
    if (!(options & kSymListSegments)) return false;
    if (!(options & kSymListInternal) && r.bInternal) return false;
    out = segmentLine(a, named, r.Val.Int());
    return true;
  }
  if (!shown) return false;
  if (r.Mode == T_Addr && hasPoint(r.Name)) {
    if (!(options & kSymListLocalLabels) || anonHidden) return false;
    out = valueLine(named, r.Val.Int(), options);
    return true;
  }
  if (r.Mode == T_Addr) {
    if (!(options & kSymListLabels)) return false;
    out = valueLine(named, r.Val.Int(), options);
    return true;
  }
  // Macros and functions keep the address or zero of their definition in the
  // integer field; they are listed by their own rule below, not as numbers.
  if (sort == erInteger && r.Mode != T_Macro && r.Mode != T_Function) {
    if (!(options & kSymListIntegers) || anonHidden) return false;
    out = valueLine(named, r.Val.Int(), options);
    return true;
  }
  if (sort == erFloat) {
    if (!(options & kSymListFloats)) return false;
    out = named + "EQU " + formatFloat(r.Val.Float());
    return true;
  }
  if (sort == erString) {
    if (!(options & kSymListStrings)) return false;
    out = named + "EQU \"" + r.Val.Str() + "\"";
    return true;
  }
  if (r.Mode == T_VarVal) {
    if (!(options & kSymListVariables)) return false;
    out = valueLine(named, r.Val.Int(), options);
    return true;
  }
  if (r.Mode == T_Macro || r.Mode == T_Alias || r.Mode == T_Function) {
    if (!(options & kSymListMacros)) return false;
    out = named;
    if (r.Mode == T_Alias) {
      out += "is an ALIAS. it points at this: ";
      out += a.lexer.LexPosText(r.StartLex());
      return true;
    }
    const bool macro = r.Mode == T_Macro;
    out += macro ? "MACRO (" : "FUNCTION (";
    for (std::size_t i = 0; i < r.pMacroParams().size(); ++i) {
      if (i > 0) out += ',';
      out += r.pMacroParams()[i].Name;
      if (macro) out += "[]";
    }
    out += ')';
    return true;
  }
  out = named + "unknown symbol " + hexDigits(static_cast<uint32_t>(r.Val.Int()) & 0xFFFF, 4) + "[" +
        SymbolTable::SymbolKindName(r.Mode, r.Val) + ":" + hexDigits(options, 4) + "]";
  return true;
}

bool lessIgnoringCase(const std::string& x, const std::string& y) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int cx = std::tolower(static_cast<unsigned char>(x[i]));
    const int cy = std::tolower(static_cast<unsigned char>(y[i]));
    if (cx != cy) return cx < cy;
  }
  return x.size() < y.size();
}

// One disassembler label per address: of the lines that share their first
// five characters ("L" and the address) with the last line kept, only that
// one stays.
void keepOneLabelPerAddress(std::vector<std::string>& lines) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0 && lines[i].compare(0, 5, lines[kept - 1], 0, 5) == 0) continue;
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
}

void appendUnreferenced(Assembly& a, std::vector<std::string>& lines) {
  lines.emplace_back();
  lines.emplace_back("Unreferenced labels");
  lines.emplace_back();
  for (const TRec* r : a.symbols.records()) {
    if (r->RefCount != 0 || r->Line == 0) continue;
    std::string line = Reporter::formatPosition(a.lexer.ShortNameOf(r->SourceID), r->Line) + ":";
    padTo(line, kPositionColumn);
    line += ' ';
    line += r->Name;
    lines.push_back(std::move(line));
  }
}

// A map name no longer than maxLen: bracketed parts go first, then the
// middle of the name.
std::string shortMapName(const std::string& name, std::size_t maxLen) {
  if (name.size() <= maxLen) return name;
  std::string s;
  s.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '[') {
      const std::size_t close = name.find(']', i + 1);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    s.push_back(name[i]);
  }
  if (s.size() <= maxLen) return s;
  const std::size_t head = (maxLen - 2) / 2;
  const std::size_t tail = maxLen - 2 - head;
  return s.substr(0, head) + ".." + s.substr(s.size() - tail);
}

}  // namespace

void ExportSymbols(Assembly& a, std::vector<std::string>& Lines, uint32_t Options) {
  Lines.clear();
  if (Options == 0) return;
  const int32_t maxLen =
      std::max<int32_t>(1, GetSymbolValue(a.symbols, "TarnMaxSymbolExportLength", 0x7FFFFFFF));

  std::string line;
  for (const TRec* p : a.symbols.records()) {
    const TRec& r = *p;
    if (Options & kSymDisassemblerForm) {
      if (r.bInternal || hasPoint(r.Name)) continue;
      if (r.Mode != T_Addr && r.Mode != T_VarVal && r.Mode != T_FixedVal) continue;
      // A text or float constant has no address to label.
      if (r.Val.Sort() != erInteger || r.Val.Int() < 0) continue;
      Lines.push_back("L" + hexDigits(static_cast<uint32_t>(r.Val.Int()), 4) + " " + r.Name);
    } else if (Options & kSymVariablesForm) {
      if (r.bInternal || hasPoint(r.Name) || r.Mode != T_VarVal) continue;
      Lines.push_back(r.Name + "," + hexDigits(static_cast<uint32_t>(r.Val.Int()), 8));
    } else if (standardLine(a, r, Options, maxLen, line)) {
      Lines.push_back(std::move(line));
    }
  }

  if (Options & kSymSort) std::stable_sort(Lines.begin(), Lines.end(), lessIgnoringCase);
  if (Options & kSymDisassemblerForm) keepOneLabelPerAddress(Lines);
  if (Options & kSymUnreferenced) appendUnreferenced(a, Lines);
}

void ExportSymbols(Assembly& a, Memo& Lines, uint32_t Options) {
  std::vector<std::string> lines;
  ExportSymbols(a, lines, Options);
  Lines.beginUpdate();
  Lines.setLines(std::move(lines));
  Lines.endUpdate();
}

void ExportNextMap(Assembly& a, std::vector<std::string>& Lines, uint32_t MaxLen) {
  Lines.clear();
  // Room for the two points and a character either side.
  const std::size_t maxLen = std::max<uint32_t>(MaxLen, 4);
  for (const TRec* p : a.symbols.records()) {
    const TRec& r = *p;
    const bool listable = (!r.bInternal || r.RefCount > 0) && !startsWith(r.Name, kAnonProcPrefix);
    const char* kind = nullptr;
    switch (r.Mode) {
      case T_Segment:
      case T_Macro:
      case T_Alias:
      case T_Function:
        break;
      case T_Addr:
        if (listable) kind = "00";
        break;
      default:
        if (r.Val.Sort() == erInteger) {
          if (listable) kind = "01";
        } else if (r.Val.Sort() == erError && r.Mode == T_VarVal && !r.bInternal) {
          kind = "01";
        }
        break;
    }
    if (!kind) continue;
    const std::string v = hexDigits(static_cast<uint32_t>(r.Val.Int()), 8);
    Lines.push_back(v + " " + v + " " + kind + " " + shortMapName(r.Name, maxLen));
  }
}

}  // namespace tarn
