// Definition files (.dfn): sectioned text of everything the user entered,
// one cell a line as column "," row ":" text, numbers in hexadecimal.
#include <stdexcept>

#include "disasm/KavraNew.h"
#include "platform/Files.h"

namespace tarn {

namespace {

// Main-grid columns as the file numbers them, in the order they are written.
constexpr int kMainWritten[][2] = {
    {KavraNew::kType, 1},  {KavraNew::kLabelC, 3}, {KavraNew::kComment, 5}, {KavraNew::kLabelD, 6},
    {KavraNew::kIXSet, 7}, {KavraNew::kIYSet, 8},  {KavraNew::kGoto, 9},    {KavraNew::kFlags, 10}};

std::string hex(int64_t v) {
  return KavraNewHex(static_cast<uint64_t>(v), 1);
}

void cellLines(std::string& out, const KavraNewGrid& grid, int column, int fileColumn, int firstRow,
               int lastRow) {
  const std::string prefix = hex(fileColumn) + ",";
  for (int r = firstRow; r <= lastRow; ++r) {
    const std::string& text = grid.cell(column, r);
    if (text.empty()) continue;
    out += prefix;
    out += hex(r);
    out += ':';
    out += text;
    out += "\r\n";
  }
}

void topRow(std::string& out, const KavraNewGrid& grid) {
  out += "FF:" + hex(grid.TopRow) + "\r\n";
}

}  // namespace

std::string KavraNew::KavraNewDefinitionText() const {
  std::string out;
  out.reserve(1 << 20);
  out += "[Version]\r\n0:00\r\n";
  out += "[Addresses]\r\n";
  out += "0:" + options.eKavraNewStart + "\r\n";
  out += "1:" + options.eKavraNewLength + "\r\n";
  out += "[Main grid]\r\n";
  topRow(out, jvSG_Kavra);
  for (const auto& c : kMainWritten) cellLines(out, jvSG_Kavra, c[0], c[1], 1, kMainRows - 1);
  out += "[Return Stack]\r\n";
  topRow(out, jvSG_ReturnAddrs);
  for (int c = 0; c < 2; ++c) cellLines(out, jvSG_ReturnAddrs, c, c, 1, kReturnRows - 1);
  for (const KavraNewGrid* g : {&sgOffsetsIX, &sgOffsetsIY}) {
    out += g == &sgOffsetsIX ? "[Offset IX]\r\n" : "[Offset IY]\r\n";
    topRow(out, *g);
    for (int c = 3; c < kOffsetColumns; ++c) cellLines(out, *g, c, c, 1, kOffsetRows - 1);
  }
  out += "[Patterns]\r\n";
  topRow(out, sgPatterns);
  cellLines(out, sgPatterns, 1, 1, 1, kPatternRows - 1);
  out += "[End]\r\n";
  return out;
}

void KavraNew::KavraNewSaveToFile(const std::string& Path) {
  if (!platform::writeWholeFile(Path, KavraNewDefinitionText()))
    throw std::runtime_error("Cannot create file \"" + Path + "\"");
  bKavraNewModified = false;
}

void KavraNew::KavraNewLoadFromFile(const std::string& Path) {
  const auto data = platform::readWholeFile(Path);
  if (!data) throw std::runtime_error("Cannot open file \"" + Path + "\"");
  KavraNewReadDefinition(std::string(data->begin(), data->end()));
}

void KavraNew::KavraNewReadDefinition(const std::string& Text) {
  enum Section { None, Version, Addresses, Main, Return, OffsetIX, OffsetIY, Patterns };
  static const std::pair<const char*, Section> kHeaders[] = {
      {"[Version]", Version},     {"[Addresses]", Addresses}, {"[Main grid]", Main},
      {"[Return Stack]", Return}, {"[Offset IX]", OffsetIX},  {"[Offset IY]", OffsetIY},
      {"[Patterns]", Patterns}};
  Section section = None;
  // The start and length lines reload the range once, when the section
  // ends, and without an update: a range made of the new start and the old
  // length, or a decode of the types the file is about to replace, would
  // leave types and automatic labels behind that the file does not hold.
  bool reload = false;
  const auto reloadRange = [&] {
    if (!reload) return;
    reload = false;
    bNoUpdate_ = true;
    eKavraNewStartChange();
    bNoUpdate_ = false;
  };
  bool skipping = false;  // a malformed number: the rest of the section goes
  std::size_t start = 0;
  while (start < Text.size()) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      Section next = None;
      for (const auto& h : kHeaders)
        if (line == h.first) next = h.second;
      reloadRange();
      if (next == None) break;  // "[End]" and any header we do not know
      section = next;
      skipping = false;
      continue;
    }
    if (section == None || skipping) continue;
    std::size_t pos = 0;
    const int64_t first = KavraNewParseHexRun(line, pos);
    if (first < 0) {
      skipping = true;
      continue;
    }
    const bool colon = pos < line.size() && line[pos] == ':';
    if (section == Version) {
      if (colon) {
        ++pos;
        if (KavraNewParseHexRun(line, pos) < 0) skipping = true;
      }
      continue;
    }
    if (section == Addresses) {
      if (!colon) continue;
      if (first == 0) {
        options.eKavraNewStart = line.substr(pos + 1);
        reload = true;
      } else if (first == 1) {
        options.eKavraNewLength = line.substr(pos + 1);
        reload = true;
      }
      continue;
    }
    KavraNewGrid& grid = section == Main       ? jvSG_Kavra
                         : section == Return   ? jvSG_ReturnAddrs
                         : section == OffsetIX ? sgOffsetsIX
                         : section == OffsetIY ? sgOffsetsIY
                                               : sgPatterns;
    if (pos < line.size() && line[pos] == ',') {
      ++pos;
      const int64_t row = KavraNewParseHexRun(line, pos);
      if (row < 0) {
        skipping = true;
        continue;
      }
      if (pos >= line.size() || line[pos] != ':') continue;
      int64_t column = first;
      if (section == Main) column = column == 1 ? 2 : column == 2 ? 1 : column;
      if (column < grid.columns() && row < grid.rows())
        grid.cell(static_cast<int>(column), static_cast<int>(row)) = line.substr(pos + 1);
    } else if (first == 0xFF && colon) {
      ++pos;
      const int64_t row = KavraNewParseHexRun(line, pos);
      if (row < 0) {
        skipping = true;
        continue;
      }
      // A scroll position off the grid keeps the one it has.
      if (row >= 1 && row < grid.rows()) grid.TopRow = static_cast<int>(row);
    }
  }
  reloadRange();
  bKavraNewModified = false;
}

}  // namespace tarn
