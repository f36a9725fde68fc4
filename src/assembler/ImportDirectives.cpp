// The import statements: they read a file at once and plant its bytes, so
// the counter moves the same way in every pass; only the output pass writes
// the image.
#include <algorithm>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/Emit.h"
#include "assembler/ErrorCodes.h"
#include "assembler/MappedFile.h"
#include "assembler/OutputDirectives.h"
#include "assembler/OutputServices.h"
#include "memory/MemoryImage.h"
#include "platform/Files.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr int kErrorAddress = 205;
constexpr int kErrorFileNotFound = 245;
constexpr int kErrorResources = 212;

// The part of a file of size bytes that length and offset select.
void clipRange(int64_t size, int64_t offset, int64_t& length) {
  if (offset >= size) {
    length = 0;
    return;
  }
  length = std::min(length, size);
  if (offset + length > size) length = size - offset;
}

}  // namespace

void OutputDirectives::plantImport(const uint8_t* data, uint32_t n, bool bHaveStart,
                                   uint32_t start) {
  if (!bHaveStart) {
    for (uint32_t i = 0; i < n; ++i) asm_.emit.EmitPlainByte(data[i]);
    return;
  }
  if (!asm_.pass.bOutputPass) return;
  if (n > 0 && int64_t{start} + n - 1 > 0xFFFF)
    asm_.emit.WarnWrap(std::max<int64_t>(start, 0x10000));
  const SourcePos pos = PlantPosition(asm_.lexer);
  const uint8_t profile = asm_.emit.profileMarking ? 1 : 0;
  for (uint32_t i = 0; i < n; ++i)
    asm_.memory.WriteMemoryCell(start + i, data[i], false, 1, profile, pos);
}

int64_t OutputDirectives::importRoom(bool bHaveStart) {
  // At a start of its own the import goes past the counter's segment, but
  // never holds more bytes than the image has cells.
  if (bHaveStart) return kMemCellCount;
  // Inside a structure the first byte reports that error.
  if (asm_.emit.bInStruct) return INT64_MAX;
  const TSegment& seg = asm_.currentSegment();
  const int64_t a = static_cast<int64_t>(seg.PC) + seg.Disp;
  const int64_t end = static_cast<int64_t>(seg.Base) + static_cast<int64_t>(seg.Size);
  return a >= seg.Base && a < end ? end - a : 0;
}

void OutputDirectives::reportUnread(const std::string& name, const std::string& path,
                                    const std::string& hint) {
  // A full name was looked for where it says, whatever else was tried.
  const std::string& tried = !name.empty() && name[0] == '/' ? name : path;
  asm_.report.ReportErrorText(
      kErrorFileNotFound,
      FileProblemText(name, platform::fileFault(tried), SearchedFolder(tried, name)) + hint, true);
}

void OutputDirectives::importBin(bool bComparison) {
  Lexer& lx = asm_.lexer;
  std::string name;
  if (!stringOperand(name)) return;
  int32_t start = 0, length = 0x7FFFFFFF, offset = 0;
  bool haveStart = false;
  if (lx.AcceptComma()) {
    if (!positive(start, "Start must be positive")) return;
    haveStart = true;
    if (lx.AcceptComma()) {
      if (!positive(length, "Length must be positive")) return;
      if (lx.AcceptComma() && !positive(offset, "Offset must be positive")) return;
    }
  }
  if (bComparison && !haveStart) {
    fail(Syntax_Error);
    return;
  }
  std::string path = name;
  if (!platform::fileExists(path)) path = SourceRelativePath(asm_.window.sources(), name);
  if (!platform::fileExists(path)) {
    std::string hint;
    if (*asm_.options.qoSupportStringEscapes != 0)
      hint =
          " - qoSupportStringEscapes is enabled, have you used \\ where you should have used "
          "\\\\?";
    reportUnread(name, path, hint);
    return;
  }
  TMappedFile file(path);
  if (!file.FContent() && platform::fileFault(path) != platform::FileFault::None) {
    reportUnread(name, path, "");
    return;
  }
  int64_t n = length;
  clipRange(file.FSize(), offset, n);
  if (n <= 0 || !file.FContent()) return;
  if (n > importRoom(haveStart)) {
    // Refused whole before a byte is read: planting a huge file byte by byte
    // only to fail at the end of memory took minutes.
    fail(kErrorAddress);
    return;
  }
  const uint8_t* data = file.FContent() + offset;
  if (!bComparison) {
    plantImport(data, static_cast<uint32_t>(n), haveStart, static_cast<uint32_t>(start));
    return;
  }
  bComparisonData = true;
  MemoryImage& mem = asm_.memory;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t address = static_cast<int64_t>(start) + i;
    if (address >= kMemCellCount) break;
    const uint32_t cell = mem.MapAddressToCell(static_cast<uint32_t>(address));
    mem.MemCells[cell].Value2 = data[i];
  }
}

void OutputDirectives::importHex() {
  Lexer& lx = asm_.lexer;
  std::string written;
  if (!stringOperand(written)) return;
  if (written.empty()) {
    fail(Syntax_Error);
    return;
  }
  const std::string name = ResolveSourcePath(asm_.window.sources(), written);
  int32_t start = static_cast<int32_t>(asm_.currentSegment().PC), length = 0x7FFFFFFF, offset = 0;
  if (lx.AcceptComma()) {
    if (!positive(start, "Start must be positive")) return;
    if (lx.AcceptComma()) {
      if (!positive(length, "Length must be positive")) return;
      if (lx.AcceptComma() && !positive(offset, "Offset must be positive")) return;
    }
  }
  if (platform::fileFault(name) != platform::FileFault::None) {
    reportUnread(written, name, "");
    return;
  }
  // The hex records plant only in the output pass; the counter does not move.
  if (!asm_.pass.bOutputPass) return;
  OutputServices* out = asm_.driver.output;
  if (!out || !out->ImportFile(asm_, name, static_cast<uint32_t>(start),
                               static_cast<uint32_t>(offset), static_cast<uint32_t>(length), ftHex,
                               false, asm_.emit.profileMarking ? 1 : 0))
    fail(Syntax_Error);
}

void OutputDirectives::importCpm() {
  Lexer& lx = asm_.lexer;
  std::string name;
  if (!stringOperand(name)) return;
  int32_t start = 0, length = 0x7FFFFFFF, user = 0, offset = 0;
  bool haveStart = false;
  if (lx.AcceptComma()) {
    if (!positive(start, "Start must be positive")) return;
    haveStart = true;
    if (lx.AcceptComma()) {
      if (!positive(length, "Length must be positive")) return;
      if (lx.AcceptComma()) {
        if (!positive(user, "User must be positive")) return;
        if (lx.AcceptComma() && !positive(offset, "Offset must be positive")) return;
      }
    }
  }
  cpmBuffer_.clear();
  OutputServices* out = asm_.driver.output;
  if (!out || !out->CpmReadFile(asm_, name, cpmBuffer_)) {
    // Looked for on the disk in the CP/M drive file, not in a folder.
    const std::string& disk = asm_.model.eCPM_Path;
    asm_.report.ReportErrorText(
        kErrorFileNotFound,
        ", looking for \"" + name + "\"" + (disk.empty() ? std::string() : " on " + disk), true);
    return;
  }
  int64_t n = length;
  clipRange(static_cast<int64_t>(cpmBuffer_.size()), offset, n);
  if (n <= 0) return;
  plantImport(cpmBuffer_.data() + offset, static_cast<uint32_t>(n), haveStart,
              static_cast<uint32_t>(start));
}

// ---------------------------------------------------------------------------
// OUTPUT_NEX_DATA: a data list collected into bytes for the NEX file.

void OutputDirectives::outputNexData() {
  Lexer& lx = asm_.lexer;
  std::string name;
  if (!fileName(name) || !comma()) return;
  nexData_.clear();
  if (lx.AtStatementEnd()) {
    fail(Syntax_Error);
    return;
  }

  enum Kind { kByte, kWord, kWordBE, kLong, kLongBE, kByteTop };
  Kind kind = kByte;
  // Open DBL-style lists: where their count goes and how wide it is.
  struct Prefix {
    std::size_t at;
    int bytes;
  };
  std::vector<Prefix> prefixes;
  bool full = false;

  auto put = [&](uint8_t b) {
    if (nexData_.size() >= kNexDataLimit) {
      full = true;
      return;
    }
    nexData_.push_back(b);
  };
  auto putInt = [&](uint32_t v) {
    switch (kind) {
      case kWord:
        put(static_cast<uint8_t>(v)), put(static_cast<uint8_t>(v >> 8));
        break;
      case kWordBE:
        put(static_cast<uint8_t>(v >> 8)), put(static_cast<uint8_t>(v));
        break;
      case kLong:
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(v >> (8 * i)));
        break;
      case kLongBE:
        for (int i = 3; i >= 0; --i) put(static_cast<uint8_t>(v >> (8 * i)));
        break;
      default:
        put(static_cast<uint8_t>(v));
        break;
    }
  };
  auto count = [&](int32_t& out) -> bool {
    TExpRes v;
    asm_.eval.EvalWithDataLabel(v);
    if (failed()) {
      lx.SkipStatement();
      return false;
    }
    if (!asm_.eval.DataLabelName.empty()) {
      fail(Address_Error);
      return false;
    }
    if (v.Sort != erInteger) {
      fail(Syntax_Error);
      return false;
    }
    out = v.Int;
    return true;
  };

  for (;;) {
    lx.PeekItem();
    if (lx.Item == I_TokenN) {
      const TToken t = lx.ITokVal;
      bool handled = true;
      switch (t) {
        case tDB:
        case tDEFB:
          kind = kByte;
          break;
        case tDW:
        case tDEFW:
          kind = kWord;
          break;
        case tDEFWBE:
          kind = kWordBE;
          break;
        case tDL:
        case tDEFL:
          kind = kLong;
          break;
        case tDEFLBE:
          kind = kLongBE;
          break;
        case tDBTB:
          kind = kByteTop;
          break;
        case tDBL:
        case tDBLW:
        case tDBLL: {
          const int bytes = t == tDBL ? 1 : t == tDBLW ? 2 : 4;
          prefixes.push_back({nexData_.size(), bytes});
          for (int i = 0; i < bytes; ++i) put(0);
          break;
        }
        case tDS:
        case tDEFV: {
          lx.NextItem();
          int32_t n = 0, fill = 0;
          if (!count(n)) return;
          if (lx.AtColon()) {
            lx.NextItem();
            if (!integer(fill)) return;
          }
          if (n < 0 || static_cast<std::size_t>(n) > kNexDataLimit) {
            full = true;
            n = 0;
          }
          for (int32_t i = 0; i < n && !full; ++i) put(static_cast<uint8_t>(fill));
          if (full || !lx.AcceptComma()) goto listEnd;
          continue;
        }
        case tDF: {
          lx.NextItem();
          std::string file;
          if (!fileName(file)) return;
          const auto bytes = platform::readWholeFile(file, kNexDataLimit);
          if (!bytes) {
            asm_.report.ReportErrorText(kErrorFileNotFound, ", looking for \"" + file + "\"", true);
            return;
          }
          for (uint8_t b : *bytes) put(b);
          if (full || !lx.AcceptComma()) goto listEnd;
          continue;
        }
        default:
          handled = false;
          break;
      }
      if (handled) {
        // A kind word switches what follows, with or without a comma.
        lx.NextItem();
        if (!lx.AcceptComma() && lx.AtStatementEnd()) break;
        continue;
      }
    }
    TExpRes v;
    asm_.eval.EvalExpression(v);
    if (failed()) {
      lx.SkipStatement();
      return;
    }
    if (v.Sort == erInteger) {
      putInt(static_cast<uint32_t>(v.Int));
    } else if (v.Sort == erString) {
      for (std::size_t i = 0; i < v.Str.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(v.Str[i]);
        if (kind == kByteTop && i + 1 == v.Str.size()) c |= 0x80;
        put(c);
      }
    } else {
      fail(Syntax_Error);
      return;
    }
    if (full || !lx.AcceptComma()) break;
  }
listEnd:
  if (full) {
    fail(kErrorResources);
    return;
  }
  // Each open count is the number of bytes that follow it.
  for (const Prefix& p : prefixes) {
    const uint64_t n = nexData_.size() - p.at - static_cast<std::size_t>(p.bytes);
    if (p.bytes < 4 && n >= (uint64_t{1} << (8 * p.bytes))) {
      asm_.report.ReportErrorText(Range_Error, "In a dbl", true);
      return;
    }
    for (int i = 0; i < p.bytes; ++i)
      nexData_[p.at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  }
  const int k = asm_.outputs.FindOutputFileOfKind(name, ftNex);
  if (k < 1) {
    asm_.report.ReportWarning(lx.StatementLine, "This file has no corresponding output_nex block!");
    return;
  }
  TFILE_Def& e = asm_.outputs.entry(k);
  e.ExtraData.insert(e.ExtraData.end(), nexData_.begin(), nexData_.end());
  e.ExtraCount = static_cast<uint32_t>(e.ExtraData.size());
}

}  // namespace tarn
