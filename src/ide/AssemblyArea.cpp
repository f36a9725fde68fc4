/*
 * Runs an assembly from the button press to the refreshed displays. AssBTNClick picks the main
 * source, then repeats rounds of assembling, writing output files and linking memory cells back to
 * source lines for as long as the assembler asks for more passes. It pumps window messages on the
 * way, so a second press can arrive while the first is still running; the driver's flag and the
 * caption tell the two apart. AssemblyEngine wraps this with a memory image and an assembler that
 * it either owns or borrows. The hooks are optional and are tested before each call.
 */
#include "ide/AssemblyArea.h"

#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/Tokens.h"
#include "assembler/ValueSlots.h"
#include "memory/MemoryImage.h"
#include "output/OutputImporters.h"
#include "output/Writers.h"
#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr const char* kHex = "0123456789ABCDEF";

void hex2(std::string& s, uint8_t v) {
  s += kHex[v >> 4];
  s += kHex[v & 15];
}

// Gives the lowest digits only: 0x12345 with 4 digits becomes "2345".
void hexN(std::string& s, uint32_t v, int digits) {
  for (int d = digits - 1; d >= 0; --d) s += kHex[(v >> (4 * d)) & 15];
}

char PrintableChar(uint8_t v) {
  return v < 32 || v >= 128 ? '.' : static_cast<char>(v);
}

// One row of 16 cells of the code page.
std::string codeRow(uint32_t Address, const TMemCell* c) {
  std::string s;
  s.reserve(4 + 2 + 16 * 3 + 3 + 16 + 5 * 17);
  hexN(s, Address, 4);
  s += "  ";
  for (int i = 0; i < 16; ++i) {
    if (i) s += ' ';
    hex2(s, c[i].Value);
  }
  s += " ; ";
  for (int i = 0; i < 16; ++i) s += PrintableChar(c[i].Value);
  s += ' ';
  // In the read and write columns a dot means no access, a small letter allowed but not done since
  // the reset, and a capital done.
  for (int i = 0; i < 16; ++i) s += !c[i].Readable ? '.' : c[i].ReadSinceReset ? 'R' : 'r';
  s += ' ';
  for (int i = 0; i < 16; ++i) s += !c[i].Writable ? '.' : c[i].WrittenSinceReset ? 'W' : 'w';
  s += ' ';
  for (int i = 0; i < 16; ++i) s += c[i].Executable ? 'X' : '.';
  s += ' ';
  for (int i = 0; i < 16; ++i) s += c[i].ROM ? 'R' : '.';
  s += ' ';
  for (int i = 0; i < 16; ++i) s += c[i].Used ? 'Z' : '.';
  return s;
}

// Up to the first eight values of a run, ".." past eight.
std::string runBytes(const TMemCell* c, uint32_t n, bool bSecond) {
  std::string s;
  for (uint32_t i = 0; i < n && i < 8; ++i) {
    s += ' ';
    hex2(s, bSecond ? c[i].Value2 : c[i].Value);
  }
  if (n > 8) s += "..";
  return s;
}

}  // namespace

const std::vector<TLineLink>& AssemblyArea::LineLinks(int Source) const {
  // One shared empty list serves all indexes out of range, so the returned reference stays valid.
  static const std::vector<TLineLink> kNone;
  if (Source < 0 || Source >= static_cast<int>(links_.size())) return kNone;
  return links_[static_cast<std::size_t>(Source)];
}

void AssemblyArea::setCaption(const std::string& Text) {
  caption_ = Text;
  if (hooks.CaptionChanged) hooks.CaptionChanged(Text);
}

void AssemblyArea::setStatus(const std::string& Text) {
  window_.model().StatusBar1[1] = Text;
}

void AssemblyArea::AssBTNClick() {
  WindowModel& model = window_.model();
  SourceTable& sources = window_.sources();
  // Without a valid active source the search starts at 0. From an include file it walks back to
  // the nearest main file before it, and it accepts source 0 whether or not that is marked as one.
  int i = hooks.ActiveSourceIndex ? hooks.ActiveSourceIndex() : 0;
  if (i < 0 || i >= SourceTable::kMaxSources) i = 0;
  while (i > 0 && !sources.SourceFiles[static_cast<std::size_t>(i)].bIsAMainFile) --i;

  // A press during an assembly (it arrives through the assembler's message
  // pump) is the abort.
  if (asm_.driver.bAssembling) {
    model.bAbortRequest = true;
    return;
  }

  if (hooks.Next_ResetVideo) hooks.Next_ResetVideo();
  if (model.cbAutoSave && hooks.TarnSaveAll) hooks.TarnSaveAll();
  window_.ClearEditorErrors();
  if (hooks.ClearMarkedLine) hooks.ClearMarkedLine();

  const auto finish = [&] {
    if (hooks.AfterAssemble) hooks.AfterAssemble(asm_.outputDirectives.bComparisonData);
  };
  // The caption doubles as the state: any other text than "Assemble" means that a run has begun
  // and not reached its end.
  if (caption_ != "Assemble") {
    // Left over from a run that never finished.
    model.bAbortRequest = true;
    setCaption("Assemble");
    finish();
    return;
  }

  if (hooks.CopyEditorToLines) hooks.CopyEditorToLines(i);
  // This return comes before the caption changes, so an empty source leaves the button ready for
  // the next press.
  if (sources.SourceFiles[static_cast<std::size_t>(i)].Lines.empty()) return;

  setCaption("ABORT!");
  model.mDebugMemo.clear();
  setStatus("Loading text");
  window_.ProcessMessages();

  outputRounds_ = 0;
  model.MultipassCnt = 0;
  model.MultipassEnd = 0;
  bool result = false;
  // The counters start at 0 and the body runs at least once. If MultipassEnd is 3 after the first
  // round, the rounds are 0, 1 and 2; if it stays 0, there is just one. A failed round ends the
  // loop.
  do {
    if (model.MultipassCnt == 0) {
      setStatus("Assembling");
      setCaption("Assemble");
    } else {
      const std::string n = std::to_string(model.MultipassCnt);
      setStatus("Assembling (Multipass " + n + ")");
      setCaption("Assemble (" + n + ")");
    }
    window_.ProcessMessages();
    result = asm_.driver.AssembleSource(i);
    lastResult_ = result;
    // The hex page is refreshed after a failed round as well, unlike the output files and line
    // links.
    TarnShowHex();
    if (result) {
      OutputContext out(asm_);
      WriteAllOutputFiles(out);
      ++outputRounds_;
      UpdateUserFields();
      if (hooks.Emulator_AfterAssembly) hooks.Emulator_AfterAssembly();
    }
    asm_.outputs.ClearOutputFiles();
    memory_.NextMapActive = 0;
    ++model.MultipassCnt;
  } while (result && model.MultipassCnt < model.MultipassEnd);

  setCaption("Assemble");
  if (lastResult_ && hooks.EmulatorAssembled) hooks.EmulatorAssembled();
  finish();
}

void AssemblyArea::TarnShowHex() {
  if (!window_.model().cbShowCodeFlags) return;
  TarnHexMemo.beginUpdate();
  TarnHexMemo.clear();
  std::vector<std::string> lines;
  uint32_t a = 0;
  bool rowHasData = true;  // the row at 0000 is always shown
  bool lastPrinted = false;
  bool gapPending = false;
  for (uint32_t k = 0; k < 8; ++k) {
    // A page table entry is the distance from a CPU address to its cell index, so the page's own
    // start address is added to it.
    const uint32_t base = memory_.PageTable[k] + k * 8192;
    for (uint32_t row = 0; row < 512; ++row) {
      const uint32_t first = base + row * 16;
      const TMemCell* c = first + 16 <= kMemCellCount ? &memory_.MemCells[first] : nullptr;
      if (!c) break;
      for (int j = 0; j < 16 && !rowHasData; ++j) rowHasData = c[j].Value != 0;
      if (rowHasData) {
        // A gap is written only once data follows it, so zeros at the end leave no dots. With data
        // at 0000 and 8000 alone, the memo shows one row, three dot lines and one row.
        if (gapPending) {
          lines.insert(lines.end(), 3, ".");
          gapPending = false;
        }
        lines.push_back(codeRow(a, c));
        lastPrinted = true;
      } else if (lastPrinted) {
        lastPrinted = false;
        gapPending = true;
      }
      a = (a + 16) & 0xFFFF;
      rowHasData = false;
    }
  }
  TarnHexMemo.setLines(std::move(lines));
  TarnHexMemo.endUpdate();
}

void AssemblyArea::clearLinks() {
  const SourceTable& sources = window_.sources();
  for (std::size_t s = 0; s < links_.size(); ++s) {
    links_[s].clear();
    const TSource& rec = sources.SourceFiles[s];
    // Source lines count from 1, so entry 0 is a spare. A source without an editor keeps an empty
    // list, and the range test in UpdateUserFields then drops its runs.
    if (rec.bHasEditor) links_[s].resize(rec.Lines.size() + 1);
  }
}

void AssemblyArea::UpdateUserFields() {
  WindowModel& model = window_.model();
  TMemCell* cells = memory_.MemCells.get();
  // The low four bits hold what the line breakpoints put there and are rebuilt below; the high
  // four bits belong to others and must survive.
  for (uint32_t c = 0; c < kMemCellCount; ++c) cells[c].BreakpointByte &= 0xF0;
  clearLinks();

  const bool profile = model.cbShowProfileData;
  const bool assemblyData = !profile && model.cbShowAssemblyData;
  const bool compare = asm_.outputDirectives.bComparisonData;
  const bool cpm = memory_.MachineKind == 8;
  differing_ = 0;

  // One walk over the cells in runs of one source line; each run lands on
  // its line by index.
  uint32_t start = 0;
  while (start < kMemCellCount) {
    const int32_t file = cells[start].SourceFile;
    const uint32_t line = cells[start].SourceLine;
    uint32_t end = start + 1;
    while (end < kMemCellCount && cells[end].SourceFile == file && cells[end].SourceLine == line)
      ++end;
    const uint32_t n = end - start;
    if (file >= 0 && file < static_cast<int32_t>(links_.size())) {
      auto& lines = links_[static_cast<std::size_t>(file)];
      if (line >= 1 && line < lines.size()) {
        TLineLink& link = lines[line];
        // A line can own several separate runs. User ends up at the start of the last one, while
        // the breakpoint bits are set at the start of each.
        link.User = start;
        if (hooks.LineBreakpointProgram) {
          const uint8_t bp = hooks.LineBreakpointProgram(file, static_cast<int>(line)) & 0x0F;
          if (bp) cells[start].BreakpointByte |= bp;
        }
        if (profile) {
          // With several runs, the message of the last one stands, even if that run took no time
          // and clears it.
          uint64_t sum = 0;
          for (uint32_t c = start; c < end; ++c) sum += cells[c].ProfileTStates;
          if (sum == 0) {
            link.UserMsg.clear();
          } else if (cpm) {
            link.UserMsg = std::to_string(sum);
          } else {
            char t[16];
            std::snprintf(t, sizeof t, "%6u", cells[start].LastFetchFrameT);
            link.UserMsg = std::string(t) + " : " + std::to_string(sum);
          }
        } else if (assemblyData && link.UserMsg.empty()) {
          const uint32_t page = start >> 13;
          const std::string& label = page < kPageLabelCount ? memory_.PageLabels[page] : "";
          std::string text;
          if (label.empty()) {
            hexN(text, start, 6);
          } else {
            text = label;
            // Cell 0x8123 lies in page 4 at offset 0x0123; with a label offset of 0xC000 it is
            // shown as the label followed by C123.
            hexN(text, ((start & 0x1FFF) + memory_.PageLabelOffsets[page]) & 0xFFFF, 4);
          }
          link.UserMsg = text + runBytes(&cells[start], n, false);
          if (compare) {
            bool differs = false;
            // The whole run is compared, though only its first eight values are shown, so a
            // difference may lie past the visible bytes.
            for (uint32_t c = start; c < end && !differs; ++c)
              differs = cells[c].Value != cells[c].Value2;
            if (differs) {
              ++differing_;
              link.UserMsg2 = "----" + runBytes(&cells[start], n, true);
            }
          }
        }
      }
    }
    start = end;
  }
  if (assemblyData && compare)
    asm_.report.ReportLine(std::to_string(differing_) + " source lines generate bytes that differ");
  if (hooks.LinksChanged) hooks.LinksChanged();
}

// Holds the parts behind AssemblyEngine. The members are destroyed from the last to the first, so
// the area goes before the assembly it refers to, and the assembly before the memory, importers,
// slots and tokens; keep that order of declaration.
struct AssemblyEngine::Impl {
  explicit Impl(WindowServices& W) : window(W) {
    tokens.InitTokens();
    ownMemory = std::make_unique<MemoryImage>();
    ownMemory->ResetMemoryMap(window.model(), &window);
    ownAssembly = std::make_unique<Assembly>(window, *ownMemory, tokens, slots);
    ownAssembly->symbols.InitSymbolTable();
    ownAssembly->driver.output = &importers;
    memory = ownMemory.get();
    assembly = ownAssembly.get();
    area = std::make_unique<AssemblyArea>(window, *assembly, *memory);
  }
  // Borrows both objects: the own pointers stay null, and the caller must keep the assembly and
  // the memory alive as long as the engine.
  Impl(WindowServices& W, Assembly& A, MemoryImage& M) : window(W), memory(&M), assembly(&A) {
    area = std::make_unique<AssemblyArea>(window, *assembly, *memory);
  }
  WindowServices& window;
  TokenTable tokens;
  ValueSlots slots;
  OutputImporters importers;
  std::unique_ptr<MemoryImage> ownMemory;
  std::unique_ptr<Assembly> ownAssembly;
  MemoryImage* memory = nullptr;
  Assembly* assembly = nullptr;
  std::unique_ptr<AssemblyArea> area;
};

AssemblyEngine::AssemblyEngine(WindowServices& Window) : impl_(std::make_unique<Impl>(Window)) {}
AssemblyEngine::AssemblyEngine(WindowServices& Window, Assembly& Asm, MemoryImage& Memory)
    : impl_(std::make_unique<Impl>(Window, Asm, Memory)) {}
// Defined here because Impl has to be a complete type where it is deleted.
AssemblyEngine::~AssemblyEngine() = default;
AssemblyArea& AssemblyEngine::area() {
  return *impl_->area;
}
Assembly& AssemblyEngine::assembly() {
  return *impl_->assembly;
}
MemoryImage& AssemblyEngine::memory() {
  return *impl_->memory;
}
bool AssemblyEngine::bAssembling() const {
  return impl_->assembly->driver.bAssembling;
}
void AssemblyEngine::ResetMemoryMap() {
  impl_->memory->ResetMemoryMap(impl_->window.model(), &impl_->window);
}
void AssemblyEngine::AssBTNClick() {
  // A press during an assembly is an abort request and must not reset the memory map that the
  // running assembly is using.
  if (!bAssembling()) ResetMemoryMap();
  impl_->area->AssBTNClick();
}
void AssemblyEngine::FreeOptionComponents() {
  impl_->assembly->optionsMgr.FreeOptionComponents();
}

}  // namespace tarn
