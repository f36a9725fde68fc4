/*
 * Checks that TextTidy lays assembler lines out in fixed columns without changing what they mean.
 * The table-driven test feeds line groups through one TextTidy and compares exact strings built
 * with pad. The corpus test tidies whole source folders into a temporary folder, assembles each
 * main source from both places and compares the planted bytes. TextTidy carries state from line to
 * line, so lines go in document order, between TextTidySetColumns and TextTidyEnd.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "assembler/Tokens.h"
#include "editor/TextTidy.h"
#include "memory/Machine.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Built on first use and kept for the whole run, so the pointer each TextTidy gets stays valid.
const TokenTable& keywords() {
  static TokenTable t = [] {
    TokenTable k;
    k.InitTokens();
    return k;
  }();
  return t;
}

// Fills with blanks up to Col characters and never shortens, so pad(pad("main", 24) + "ld a,1",
// 56) puts the instruction at offset 24 and whatever is appended next at offset 56.
std::string pad(std::string S, size_t Col) {
  if (S.size() < Col) S.resize(Col, ' ');
  return S;
}

struct TidyCase {
  std::vector<std::string> in;
  std::vector<std::string> out;
};

TEST(TextTidy, LinesGoIntoTheirColumns) {
  // Offsets count from 0: labels at 0, instructions at 24, the comment sign at 56. An outer IF
  // stands at 8 and a nested one at 10, each ELSE or ENDIF lining up with its IF, while a LOOP
  // body moves from 24 to 26. Text inside a block comment comes back unchanged until the line that
  // closes it.
  const std::vector<TidyCase> cases = {
      {{"again: djnz again"}, {pad(pad("again:", 24) + "djnz again", 56) + ";"}},
      {{"main ld a,1 ;set"}, {pad(pad("main", 24) + "ld a,1 ", 56) + "; set"}},
      {{"main   ld   a,1"}, {pad(pad("main", 24) + "ld a,1", 56) + ";"}},
      {{"ld a,1"}, {pad("ld a,1", 56) + ";"}},
      {{"        ; note"}, {"        ; note"}},
      {{"    ; note"}, {pad("", 24) + "; note"}},
      {{"; header"}, {"; header"}},
      {{"  nop ;;x"}, {pad(pad("", 24) + "nop ", 56) + "; x"}},
      {{"  ld a,';'"}, {pad(pad("", 24) + "ld a,';'", 56) + ";"}},
      {{"  ex af,af' ; swap"}, {pad(pad("", 24) + "ex af,af' ", 56) + "; swap"}},
      {{"  defb \"a  b\""}, {pad(pad("", 24) + "defb \"a  b\"", 56) + ";"}},
      {{"  IF x", "  nop", "  IF y", "  nop", "  ELSE", "  ENDIF", "  ENDIF"},
       {pad(pad("", 8) + "IF x", 56) + ";", pad(pad("", 24) + "nop", 56) + ";",
        pad(pad("", 10) + "IF y", 56) + ";", pad(pad("", 24) + "nop", 56) + ";",
        pad(pad("", 10) + "ELSE", 56) + ";", pad(pad("", 10) + "ENDIF", 56) + ";",
        pad(pad("", 8) + "ENDIF", 56) + ";"}},
      {{"  LOOP 3", "  nop", "  LEND", "  nop"},
       {pad(pad("", 24) + "LOOP 3", 56) + ";", pad(pad("", 26) + "nop", 56) + ";",
        pad(pad("", 26) + "LEND", 56) + ";", pad(pad("", 24) + "nop", 56) + ";"}},
      {{"/* start", "  nop", " end */", "  nop"},
       {"/* start", "  nop", pad(pad("", 24) + "end */", 56) + ";",
        pad(pad("", 24) + "nop", 56) + ";"}},
      // A "/*" inside a string or a line comment opens no block comment.
      {{"  defb \"/*\"", "  nop"},
       {pad(pad("", 24) + "defb \"/*\"", 56) + ";", pad(pad("", 24) + "nop", 56) + ";"}},
      {{"  cp '(' ; (* no", "  nop"},
       {pad(pad("", 24) + "cp '(' ", 56) + "; (* no", pad(pad("", 24) + "nop", 56) + ";"}},
  };
  TextTidy tidy(&keywords());
  // All cases share one object, so a block comment or nesting level left open by one case would
  // show up in the next.
  for (const TidyCase& c : cases) {
    SCOPED_TRACE(c.in.front());
    tidy.TextTidySetColumns(false);
    std::vector<std::string> out;
    for (const std::string& l : c.in) out.push_back(tidy.TextTidyLine(l));
    tidy.TextTidyEnd();
    EXPECT_EQ(out, c.out);
  }
}

TEST(TextTidy, WideOperandsAndSettings) {
  TextTidy tidy(&keywords());
  tidy.TextTidySetColumns(true);
  // With wide operands the operand gets its own column: mnemonic at 24, operand at 32, comment at
  // 56.
  EXPECT_EQ(tidy.TextTidyLine("  ld a,1"), pad(pad(pad("", 24) + "ld ", 32) + "a,1", 56) + ";");
  // Settings become whole numbers from 1 to 256: 10.4 gives 10, 0 is raised to 1 and 300 lowered
  // to 256. The comment column follows from the first two, 10 + 1 = 11.
  tidy.TextTidySetColumns(false, {10.4, 0, 300});
  EXPECT_EQ(tidy.LabelWidth, 10);
  EXPECT_EQ(tidy.InstrWidth, 1);
  EXPECT_EQ(tidy.Indent, 256);
  EXPECT_EQ(tidy.CommentCol, 11);
}

// Our own Z80 sources, tidied (with the files they include), assemble to the
// same bytes as they are.
class TidyCorpus : public AsmFixture {
 protected:
  // The image is shared between runs, so its cells are cleared first; otherwise assembleIn would
  // also collect cells planted by the source before. The new Assembly starts with a fresh symbol
  // table.
  void freshAssembly() {
    sharedImage().ResetMemoryCells(true, nullptr);
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->symbols.InitSymbolTable();
    assembly->driver.output = &importers;
  }
  static std::vector<std::string> readLines(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
      // The file is read in binary mode, so a CR before the line feed is still there.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      // Editor lines hold no TABs and no trailing blanks.
      std::string expanded;
      // A TAB fills up to the next multiple of 8: after "ab" it adds 6 blanks, after 8 characters
      // a full 8.
      for (char c : l) {
        if (c == '\t')
          expanded.append(8 - expanded.size() % 8, ' ');
        else
          expanded.push_back(c);
      }
      while (!expanded.empty() && expanded.back() == ' ') expanded.pop_back();
      lines.push_back(expanded);
    }
    return lines;
  }
  // The cells the assembly planted, with their bytes.
  std::vector<std::pair<uint32_t, uint8_t>> assembleIn(const fs::path& Dir,
                                                       const std::vector<std::string>& Lines) {
    freshAssembly();
    // Relative include names resolve against the current folder, so it has to be Dir during the
    // run; it is put back before any check.
    const fs::path was = fs::current_path();
    fs::current_path(Dir);
    window.model().combMachineType = 5;
    sharedImage().MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(5));
    const bool ok = assemble(Lines);
    fs::current_path(was);
    EXPECT_TRUE(ok);
    std::vector<std::pair<uint32_t, uint8_t>> cells;
    // A cell counts as planted when it has a source file, so a planted zero byte is compared too.
    for (uint32_t c = 0; c < kMemCellCount; ++c)
      if (sharedImage().MemCells[c].SourceFile >= 0)
        cells.emplace_back(c, sharedImage().MemCells[c].Value);
    return cells;
  }
};

TEST_F(TidyCorpus, TidiedSourcesAssembleToTheSameBytes) {
  const fs::path root = TARN_SOURCE_DIR;
  const fs::path folders[] = {root / "examples", root / "src/output", root / "src/output/loaders",
                              root / "src/emulation/core/roms"};
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path tmp = fs::temp_directory_path() / ("tarn_tidy_" + std::to_string(::getpid()));
  int checked = 0;
  for (const fs::path& folder : folders) {
    // Emptied for each folder, so that no include file left from the folder before can be picked
    // up.
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    std::vector<fs::path> mains;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string ext = e.path().extension().string();
      // Include files are tidied as well but not assembled on their own; only .asm files go into
      // mains.
      if (ext != ".asm" && ext != ".inc") continue;
      TextTidy tidy(&sharedTokens());
      tidy.TextTidySetColumns(false);
      std::ofstream out(tmp / e.path().filename(), std::ios::binary);
      for (const std::string& l : readLines(e.path())) out << tidy.TextTidyLine(l) << '\n';
      tidy.TextTidyEnd();
      if (ext == ".asm") mains.push_back(e.path());
    }
    // Starts only after the whole folder is tidied, because a main source may include a file that
    // the directory listing gives later.
    for (const fs::path& m : mains) {
      SCOPED_TRACE(m.string());
      const auto original = assembleIn(folder, readLines(m));
      const auto tidied = assembleIn(tmp, readLines(tmp / m.filename()));
      // Two runs that planted nothing would compare equal, so an empty result has to fail by
      // itself.
      EXPECT_FALSE(original.empty());
      EXPECT_EQ(original, tidied);
      ++checked;
    }
  }
  fs::remove_all(tmp);
  // Guards against passing with few or no sources found.
  EXPECT_GE(checked, 10);
}

}  // namespace
}  // namespace tarn
