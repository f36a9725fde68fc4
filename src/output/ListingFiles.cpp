// Text files built from OUTPUT_TEXT statements, and the assembly listing:
// one line per run of bytes that one source line planted, read back from the
// source positions the memory cells carry.
#include <string>
#include <string_view>

#include "memory/MemoryImage.h"
#include "output/Writers.h"
#include "platform/TextFormat.h"
#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// Text to file lines: every CR LF, CR or LF ends a line, and text after the
// last break is a line of its own; each line is then written with CR LF.
std::string toCrLfLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      open = false;
    } else {
      out.push_back(c);
      open = true;
    }
  }
  if (open) out += "\r\n";
  return out;
}

class ListingBuilder {
 public:
  ListingBuilder(const MemoryImage& memory, const SourceTable& sources)
      : memory_(memory), sources_(sources) {}

  std::string build() {
    const TMemCell* cells = memory_.MemCells.get();
    int32_t currentSource = -1;
    int32_t currentLine = -1;
    uint32_t groupStart = 0;
    bool open = false;
    for (uint32_t i = 0; i < kMemCellCount; ++i) {
      const int32_t source = cells[i].SourceFile;
      const int32_t line = static_cast<int32_t>(cells[i].SourceLine);
      if (source == currentSource && line == currentLine) continue;
      const bool valid = source >= 0 && line >= 0;
      if (open) emitGroup(groupStart, i, currentSource, currentLine);
      open = valid;
      groupStart = i;
      currentSource = source;
      currentLine = line;
    }
    if (open) emitGroup(groupStart, kMemCellCount, currentSource, currentLine);
    if (headerSource_ >= 0 && hasEditor(headerSource_)) endOfFile();
    return std::move(text_);
  }

 private:
  bool hasEditor(int32_t source) const {
    return source >= 0 && source < SourceTable::kMaxSources &&
           sources_.SourceFiles[static_cast<std::size_t>(source)].bHasEditor;
  }
  const TSource& record(int32_t source) const {
    return sources_.SourceFiles[static_cast<std::size_t>(source)];
  }

  void endOfFile() {
    text_ += "# End of file ";
    text_ += record(headerSource_).FileName;
    text_ += "\r\n";
  }

  void emitGroup(uint32_t first, uint32_t end, int32_t source, int32_t line) {
    if (source != headerSource_) {
      // A source without an editor gets no header of its own; the previous
      // source's end is told once, not again for each such group.
      if (headerSource_ >= 0) endOfFile();
      headerSource_ = -1;
      if (hasEditor(source)) {
        text_ += "# File ";
        text_ += record(source).FileName;
        text_ += "\r\n";
        headerSource_ = source;
      }
    }
    appendHexDigits(text_, first, 4);
    const TMemCell* cells = memory_.MemCells.get();
    for (uint32_t i = first; i < end; ++i) {
      text_.push_back(' ');
      appendHexDigits(text_, cells[i].Value, 2);
    }
    // The source text starts in one column for groups of up to four bytes.
    if (end - first < 4) text_.append(3 * (4 - (end - first)), ' ');
    if (hasEditor(source) && line >= 1) {
      const std::vector<std::string>& lines = record(source).Lines;
      if (static_cast<std::size_t>(line) <= lines.size()) {
        text_.push_back(' ');
        text_ += lines[static_cast<std::size_t>(line) - 1];
      }
    }
    text_ += "\r\n";
  }

  const MemoryImage& memory_;
  const SourceTable& sources_;
  int32_t headerSource_ = -1;  // the source whose "# File" header is open
  std::string text_;
};

}  // namespace

bool WriteTextFile(OutputContext& ctx, const TFILE_Def& Entry) {
  if (Entry.FileName.empty()) return true;
  return SaveOutputFile(ctx, Entry.FileName, std::string_view(toCrLfLines(Entry.Comment)));
}

bool WriteListingFile(OutputContext& ctx, const TFILE_Def& Entry) {
  if (Entry.FileName.empty()) return true;
  const std::string text = ListingBuilder(ctx.memory, ctx.window.sources()).build();
  return SaveOutputFile(ctx, Entry.FileName, std::string_view(text));
}

}  // namespace tarn
