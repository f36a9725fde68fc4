// Placement directives end to end: a small source is assembled through the
// pass driver and the memory image, the symbols and the log are examined.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assembler/AsmFixture.h"
#include "common/TempFolder.h"
#include "memory/Machine.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

// Assembles small sources and checks where bytes landed, which values labels took and what was
// logged. The memory image is shared by the tests and survives them, while the assembler holding
// the symbols and pass state can be replaced by fresh(). Tests that run a table of cases therefore
// call fresh() before each assembly, and selectMachine() as well when a case needs another memory
// layout. Results are read through cell(), symbol() and logCount(), and the whole log is attached
// to many checks so that a failure explains itself.
class PlacementTest : public AsmFixture {
 protected:
  PlacementTest() { selectMachine(kMachine48K); }
  // The image outlives the test: leave it as the next test expects it.
  ~PlacementTest() override { selectMachine(kMachine48K); }

  // The window and the image number the machines differently, so the kind is converted to a list
  // index for the window. The reset comes last, once both hold the new machine and any Next page
  // map has been switched off.
  void selectMachine(uint8_t kind) {
    window.model().combMachineType = ListIndexFromMachineKind(kind);
    sharedImage().MachineKind = kind;
    sharedImage().NextMapActive = 0;
    sharedImage().ResetMemoryMap(window.model(), nullptr);
  }

  bool run(std::vector<std::string> lines) { return assemble(std::move(lines)); }
  // A new assembler state for the next case of a table; the log starts empty.
  void fresh() {
    // The new assembler needs its output and its symbol table set before it can assemble. The
    // image and the tokens are the shared ones and are not replaced.
    assembly = std::make_unique<Assembly>(window, sharedImage(), sharedTokens(), slots);
    assembly->driver.output = &importers;
    assembly->symbols.InitSymbolTable();
    window.model().mDebugMemo.clear();
  }

  // The reference points into the shared image, so the next assembly changes what it shows. Copy
  // the cell if its present state is needed later.
  const TMemCell& cell(uint32_t address) const {
    const MemoryImage& m = sharedImage();
    return m.MemCells[m.MapAddressToCell(address)];
  }
  // A missing name fails the test but gives -1 instead of stopping, so the checks after it still
  // run.
  int32_t symbol(const std::string& name) const {
    const TRec* r = std::as_const(assembly->symbols).FindSymbol(name);
    EXPECT_NE(r, nullptr) << name;
    return r ? r->Val.Int() : -1;
  }
  // Counts lines, which lets a test demand that an error is reported exactly once and not again in
  // a later pass.
  int logCount(const std::string& text) {
    return static_cast<int>(std::count_if(log().begin(), log().end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
  std::string logText() {
    std::string all;
    for (const auto& l : log()) all += l + "\n";
    return all;
  }
};

// --- ORG, DISPTO, ALIGN ------------------------------------------------------

TEST_F(PlacementTest, OrgNotesAMovedCounterOnceAndOnlyInTheOutputPass) {
  window.model().cbORG_Change = true;
  window.model().cbReportEveryPass = true;  // earlier passes would show a note too
  // DW fwd uses a label defined further down, which takes another pass to settle. It also fills
  // 8000h and 8001h, so the counter already stands at 8002h when the second ORG asks for that
  // address.
  ASSERT_TRUE(run({" ORG 0x8000", " DW fwd", " ORG 0x8002", "fwd: DB 0"})) << logText();
  // Without at least two passes the counts below would not show that the earlier ones stay silent.
  EXPECT_GE(assembly->pass.PassNumber, 2);
  EXPECT_EQ(logCount("PC moved from 0000 to 8000"), 1) << logText();
  EXPECT_EQ(logCount("PC moved"), 1) << logText();  // the unmoved ORG stays silent
  EXPECT_EQ(logCount("Warning!"), 0) << logText();
  EXPECT_EQ(symbol("fwd"), 0x8002);
}

TEST_F(PlacementTest, OrgAfterCodeWarnsOfFlowOnlyWhenItMoves) {
  // The first NOP leaves the counter at 8001h, exactly where the next ORG puts it. Only the last
  // ORG moves it, from 8002h to 9000h.
  ASSERT_TRUE(run({" ORG 0x8000", " NOP", " ORG 0x8001", " NOP", " ORG 0x9000"})) << logText();
  EXPECT_EQ(logCount("this creates data or space that could be executed"), 1) << logText();
}

TEST_F(PlacementTest, OrgWithDisplacementAndDisptoPlantAwayFromTheCounter) {
  // DISPTO names the address where the bytes go, while the second number of ORG is a distance
  // added to the counter. The new ORG also replaces the earlier displacement: 9000h + 100h gives
  // 9100h.
  ASSERT_TRUE(run({" ORG 0x8000", " DISPTO 0xC000", "l1: DB 0x11", "l2: DB 0x22",
                   " ORG 0x9000, 0x100", "l3: DB 0x33"}))
      << logText();
  EXPECT_EQ(symbol("l1"), 0x8000);
  EXPECT_EQ(symbol("l2"), 0x8001);
  EXPECT_EQ(cell(0xC000).Value, 0x11);
  EXPECT_EQ(cell(0xC001).Value, 0x22);
  // The label has the value 8000h, but nothing may be planted there while the displacement holds.
  EXPECT_EQ(cell(0x8000).Used, 0);
  EXPECT_EQ(symbol("l3"), 0x9000);
  EXPECT_EQ(cell(0x9100).Value, 0x33);
}

TEST_F(PlacementTest, AlignRoundsUpAndAlignZeroStays) {
  // 8001h goes up to 8100h. The byte at a1 moves the counter to 8101h, where ALIGN 0 leaves it,
  // and ALIGN 1 likewise accepts 8102h as it stands.
  ASSERT_TRUE(run(
      {" ORG 0x8001", " ALIGN 256", "a1: DB 0", " ALIGN 0", "a2: DB 0", " ALIGN 1", "a3: DB 0"}))
      << logText();
  EXPECT_EQ(symbol("a1"), 0x8100);
  EXPECT_EQ(symbol("a2"), 0x8101);
  EXPECT_EQ(symbol("a3"), 0x8102);
}

// --- SEGMENT -----------------------------------------------------------------

TEST_F(PlacementTest, SegmentsKeepTheirOwnCounters) {
  // Both = and := declare a segment, with its start and its length. Declaring does not select: the
  // later statement with the bare name does that.
  ASSERT_TRUE(
      run({" SEGMENT code = 0x8000, 0x1000", " SEGMENT data := 0xC000, 0x100", " SEGMENT code",
           "c1: DB 0x11", " SEGMENT data", "d1: DB 0x22", " SEGMENT code", "c2: DB 0x33"}))
      << logText();
  EXPECT_EQ(symbol("c1"), 0x8000);
  EXPECT_EQ(symbol("d1"), 0xC000);
  // Returning to the segment resumes after c1 and does not start again at 8000h.
  EXPECT_EQ(symbol("c2"), 0x8001);
  EXPECT_EQ(cell(0x8001).Value, 0x33);
  EXPECT_EQ(cell(0xC000).Value, 0x22);
  // The name of a segment is also a symbol, whose value is the segment's number in order of
  // declaration, from 1.
  EXPECT_EQ(symbol("code"), 1);
  EXPECT_EQ(symbol("data"), 2);
}

TEST_F(PlacementTest, MalformedSegmentIsFatal) {
  // The three forms are a name never declared, a number in place of a name, and a declaration
  // without its length.
  for (const char* stmt : {" SEGMENT fresh", " SEGMENT 123", " SEGMENT fresh = 0x8000"}) {
    SCOPED_TRACE(stmt);
    fresh();
    EXPECT_FALSE(run({stmt, "after: DB 0"}));
    EXPECT_EQ(logCount("Fatal error in segment statement, can't continue"), 1) << logText();
    // The pass is abandoned, so the line after the statement is not reached and the message
    // appears only once.
    EXPECT_TRUE(assembly->pass.bAbort);
  }
}

TEST_F(PlacementTest, CounterOutsideItsSegmentIsAnAddressError) {
  // The segment covers 8000h to 800Fh, so 9000h lies far outside it.
  EXPECT_FALSE(run({" SEGMENT small = 0x8000, 0x10", " SEGMENT small", " ORG 0x9000"}));
  EXPECT_EQ(logCount("Address Error"), 1) << logText();
}

// A 256th named segment would index past the table; it is refused instead.
TEST_F(PlacementTest, TooManySegmentsIsRefused) {
  std::vector<std::string> src;
  // Segment i starts at i * 16 and is 16 long, so neighbours touch without overlapping and the
  // number of segments is the only thing to refuse.
  for (int i = 1; i <= 256; ++i)
    src.push_back(" SEGMENT s" + std::to_string(i) + " = " + std::to_string(i * 16) + ", 16");
  EXPECT_FALSE(run(src));
  EXPECT_EQ(logCount("Ran out of resources"), 1) << logText();
  EXPECT_EQ(symbol("s255"), 255);
  // The refused declaration must not leave its name behind as a symbol.
  EXPECT_EQ(std::as_const(assembly->symbols).FindSymbol("s256"), nullptr);
}

// --- MALIGN ------------------------------------------------------------------

TEST_F(PlacementTest, MalignMovesABlockThatCrossesABoundary) {
  // From 80F0h the 20h bytes would run to 810Fh, across the boundary at 8100h, so the whole block
  // has to begin at 8100h.
  const std::vector<std::string> aligned = {" ORG 0x80F0", " MALIGN 256", "blk: DS 0x20",
                                            " MALIGNED", "after: DB 0"};
  ASSERT_TRUE(run(aligned)) << logText();
  EXPECT_EQ(symbol("blk"), 0x8100);
  // Kept for the comparison below, because fresh() discards the assembler that holds the count.
  const int passesAligned = assembly->pass.PassNumber;

  fresh();
  // The same layout with a second argument of 0 and the other closing word.
  ASSERT_TRUE(run({" ORG 0x80F0", " MALIGN 256, 0", "blk: DS 0x20", " MALIGNEND", "after: DB 0"}))
      << logText();
  EXPECT_EQ(symbol("blk"), 0x8100);
  EXPECT_EQ(symbol("after"), 0x8120);
  // The block ends up in the same place, but the form with the 0 takes one more pass to get there.
  EXPECT_EQ(assembly->pass.PassNumber, passesAligned + 1);
}

TEST_F(PlacementTest, MalignBlockThatFitsStaysWhereItIs) {
  // 80E0h + 20h is 8100h, so the last byte is at 80FFh and the block ends right at the boundary
  // without crossing it. An empty block crosses nothing either.
  ASSERT_TRUE(run({" ORG 0x80E0", " MALIGN 256, 0", "blk: DS 0x20", " MALIGNED", " MALIGN 256, 0",
                   "empty:", " MALIGNED"}))
      << logText();
  EXPECT_EQ(symbol("blk"), 0x80E0);
  EXPECT_EQ(symbol("empty"), 0x8100);
}

TEST_F(PlacementTest, MalignErrors) {
  struct Case {
    std::vector<std::string> src;
    const char* text;
  };
  // A block of 17 bytes cannot lie between two boundaries 16 apart, wherever it is moved. The
  // second case closes a block that was not opened.
  const Case cases[] = {
      {{" ORG 0x8000", " MALIGN 16", " DS 17", " MALIGNED"}, "Alignment Error"},
      {{" MALIGNED"}, "Missing Malign"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    EXPECT_FALSE(run(c.src));
    EXPECT_EQ(logCount(c.text), 1) << logText();
  }
}

TEST_F(PlacementTest, MalignDeeperThanItsStackIsRefused) {
  std::vector<std::string> src;
  // The 256th opening is refused and so needs no closing. The 255 closings match those that were
  // accepted, which is why "Missing Malign" must not appear as well.
  for (int i = 0; i < 256; ++i) src.push_back(" MALIGN 1");
  for (int i = 0; i < 255; ++i) src.push_back(" MALIGNED");
  EXPECT_FALSE(run(src));
  EXPECT_EQ(logCount("Ran out of resources"), 1) << logText();
  EXPECT_EQ(logCount("Missing Malign"), 0) << logText();
}

// --- INCLUDE -----------------------------------------------------------------

TEST_F(PlacementTest, IncludeReadsTheFileAndReturns) {
  // LIB.ASM includes another file between its own lines, so lib2 shows that reading resumes in the
  // middle of a file and not only in the main source.
  window.provideFile("LIB.ASM", {"lib1: DB 0x11", " INCLUDE \"INNER.ASM\"", "lib2: DB 0x22"});
  window.provideFile("INNER.ASM", {"inner: DB 0x33"});
  window.provideFile("DATA.ASM", {" DB 0x55"});
  ASSERT_TRUE(run({" ORG 0x8000", " INCLUDE \"LIB.ASM\"", "back: DB 0x44", " INCLUDE \"DATA.ASM\"",
                   " INCLUDE \"DATA.ASM\""}))
      << logText();
  EXPECT_EQ(symbol("lib1"), 0x8000);
  EXPECT_EQ(symbol("inner"), 0x8001);
  EXPECT_EQ(symbol("lib2"), 0x8002);
  EXPECT_EQ(symbol("back"), 0x8003);
  EXPECT_EQ(cell(0x8004).Value, 0x55);
  EXPECT_EQ(cell(0x8005).Value,
            0x55);  // the same file again, not nested, is fine
  // Source 0 is the main one, so an included file must have a higher number.
  const int lib = window.sources().FindSourceTab("LIB.ASM");
  ASSERT_GT(lib, 0);
  EXPECT_EQ(cell(0x8002).SourceFile, lib);
  // Lines count from 1 within the included file: lib2 is on its third line, whatever was read from
  // INNER.ASM in between.
  EXPECT_EQ(cell(0x8002).SourceLine, 3u);
}

TEST_F(PlacementTest, IncludeErrors) {
  window.provideFile("SELF.ASM", {" INCLUDE \"SELF.ASM\""});
  window.provideFile("LOOPA.ASM", {" INCLUDE \"LOOPB.ASM\""});
  window.provideFile("LOOPB.ASM", {" INCLUDE \"LOOPA.ASM\""});
  struct Case {
    const char* stmt;
    const char* text;
  };
  // A file may not include itself directly, through another file, or by naming the main source,
  // which the fixture calls MAIN.ASM. The last name has no file, and its message tells the folder
  // searched.
  const Case cases[] = {
      {" INCLUDE \"SELF.ASM\"", "Syntax Error"},
      {" INCLUDE \"LOOPA.ASM\"", "Syntax Error"},
      {" INCLUDE \"MAIN.ASM\"", "Syntax Error"},
      {" INCLUDE 12", "Syntax Error"},
      {" INCLUDE \"/nonexistent/NOWHERE.ASM\"",
       "File Not Found, looking for \"/nonexistent/NOWHERE.ASM\" in /nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    fresh();
    EXPECT_FALSE(run({c.stmt, "after: DB 0"}));
    EXPECT_EQ(logCount(c.text), 1) << logText();
    // One bad include makes one error, even where two files include each other.
    EXPECT_EQ(assembly->pass.nErrors, 1);
  }
}

TEST_F(PlacementTest, TwoHundredFiftyFiveNestedIncludesAreAccepted) {
  // Main source plus 255 files fill the source table exactly.
  for (int i = 1; i <= 255; ++i) {
    // Each file plants one byte before it includes the next, so file i defines its label at 8000h
    // + i - 1. The last one includes nothing and ends the chain.
    std::vector<std::string> lines = {"f" + std::to_string(i) + ": DB " + std::to_string(i)};
    if (i < 255) lines.push_back(" INCLUDE \"F" + std::to_string(i + 1) + ".ASM\"");
    window.provideFile("F" + std::to_string(i) + ".ASM", lines);
  }
  ASSERT_TRUE(run({" ORG 0x8000", " INCLUDE \"F1.ASM\"", "back: DB 0"})) << logText();
  EXPECT_EQ(symbol("f255"), 0x8000 + 254);
  // The main source goes on only after all 255 files have been left again, one byte planted by
  // each.
  EXPECT_EQ(symbol("back"), 0x8000 + 255);
}

TEST_F(PlacementTest, IncludeBeyondTheStackIsRefused) {
  window.provideFile("B.ASM", {"b: DB 1"});
  setSource({" INCLUDE \"B.ASM\""});
  Lexer& lx = assembly->lexer;
  // The directive is called directly here, without the pass driver, so the lexer has to be brought
  // to the same position by hand: on the word INCLUDE, then past it to the file name.
  lx.PeekItem();
  ASSERT_TRUE(lx.AtToken(tINCLUDE));
  lx.NextItem();
  // The depth is set to its limit by hand instead of nesting that many files.
  lx.IncludeDepth = kIncludeStackSize - 1;
  assembly->placement.Directive_INCLUDE();
  EXPECT_EQ(logCount("Ran out of resources"), 1) << logText();
  // A refused include must leave the depth and the current source alone, or reading would go on in
  // the wrong file.
  EXPECT_EQ(lx.IncludeDepth, kIncludeStackSize - 1);
  EXPECT_EQ(lx.cSourceListPos, 0);
}

// A missing include was reported as the internal error 217 and named no file.
TEST_F(PlacementTest, AnIncludeThatDoesNotReadNamesItsFileAndTheFolderSearched) {
  namespace fs = std::filesystem;
  const TempFolder temp("tarn-include");
  const std::string folder = temp.dir().string();
  fs::create_directory(temp.dir() / "sub");
  // An empty file is a valid include; it is used at the end of the test.
  ASSERT_TRUE(platform::writeWholeFile(temp.path("empty.asm"), std::string_view()));
  ASSERT_TRUE(platform::writeWholeFile(temp.path("locked.asm"), std::string_view("x: DB 1\n")));
  fs::permissions(temp.path("locked.asm"), fs::perms::none);
  // Permissions do not stop root, and the test may run as root.
  const bool lockedReads =
      platform::fileFault(temp.path("locked.asm")) == platform::FileFault::None;
  struct Case {
    std::string name, text;
  };
  // The folder named is that of the main source, also for "sub/none.asm", where the subfolder
  // stays part of the name. A folder and an unreadable file get wordings of their own.
  const Case cases[] = {
      {"none.asm", "File Not Found, looking for \"none.asm\" in " + folder},
      {"sub/none.asm", "File Not Found, looking for \"sub/none.asm\" in " + folder},
      {"sub", "File Not Found, \"sub\" in " + folder + " is a folder"},
      {"locked.asm", "File Not Found, \"locked.asm\" in " + folder + " cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == "locked.asm" && lockedReads) continue;
    fresh();
    // The path given for the main source decides where relative includes are looked for.
    EXPECT_FALSE(
        assemble({" DB 0", " INCLUDE \"" + c.name + "\"", " DB 1"}, temp.path("main.asm")));
    EXPECT_EQ(logCount(c.text), 1) << logText();
    EXPECT_EQ(logCount("Internal Error"), 0);
    EXPECT_EQ(assembly->pass.nErrors, 1);
    // The mark sits on the including line of the main source.
    const auto& marks = window.marks();
    // The INCLUDE is the second line of the source, so the editor mark belongs there and not in
    // the file that failed to open.
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [](const EditorMark& m) {
      return m.Source == 0 && m.Line == 2 && m.Kind == 'E';
    }));
  }
  fresh();
  EXPECT_TRUE(
      assemble({" ORG 0x8000", " INCLUDE \"empty.asm\"", " DB 0x77"}, temp.path("main.asm")))
      << logText();
  // The empty file plants nothing, so the byte after it still lands at the ORG address.
  EXPECT_EQ(cell(0x8000).Value, 0x77);
}

// A pipe blocked the include or import in its opening for ever, and
// /dev/zero grew until memory ran out; neither is a file to read.
TEST_F(PlacementTest, PipesAndDevicesAreRefusedUnread) {
  const TempFolder temp("tarn-special");
  // Nothing ever writes to this pipe, so an attempt to open it for plain reading would wait for
  // ever and hang the test.
  ASSERT_EQ(::mkfifo(temp.path("pipe").c_str(), 0600), 0);
  const std::string folder = temp.dir().string();
  struct Case {
    std::string name, text;
  };
  const Case files[] = {
      {temp.path("pipe"),
       "File Not Found, \"" + temp.path("pipe") + "\" in " + folder + " is not a regular file"},
      {"/dev/zero", "File Not Found, \"/dev/zero\" in /dev is not a regular file"},
  };
  // The include and both imports must refuse the same files with the same words.
  for (const char* directive : {" INCLUDE", " IMPORT_BIN", " IMPORT_HEX"}) {
    for (const Case& c : files) {
      SCOPED_TRACE(directive + (" " + c.name));
      fresh();
      EXPECT_FALSE(assemble({" ORG 0x8000", directive + (" \"" + c.name + "\""), " DB 1"},
                            temp.path("main.asm")));
      EXPECT_EQ(logCount(c.text), 1) << logText();
    }
  }
}

// A 3 GB import was planted byte by byte after the counter had left memory,
// for minutes; it is refused at once, and a source that large is not read.
TEST_F(PlacementTest, AnImportLargerThanTheRoomLeftIsRefusedBeforeReading) {
  const TempFolder temp("tarn-huge");
  ASSERT_TRUE(platform::writeWholeFile(temp.path("huge.bin"), std::string_view()));
  // The size is 3221225472 bytes, more than a signed 32-bit number can hold, and the 64-bit
  // operand keeps the shift itself from overflowing. The file takes almost no disk space where the
  // file system supports holes.
  std::filesystem::resize_file(temp.path("huge.bin"), uint64_t{3} << 30);  // sparse
  ASSERT_TRUE(platform::writeWholeFile(temp.path("four.bin"), std::string_view("1234")));
  struct Case {
    std::vector<std::string> src;
    const char* text;  // null: assembles
  };
  // Imports take a relative name from the working folder.
  const std::string huge = "\"" + temp.path("huge.bin") + "\"";
  const std::string four = "\"" + temp.path("four.bin") + "\"";
  // The import is tried at the counter, at a given start, and with a length and an offset whose
  // sum exceeds signed 32 bits. Even after that offset 1073741825 bytes remain, still far too
  // many. The last case is the limit that must work: four bytes at FFFCh end exactly at FFFFh.
  const Case cases[] = {
      {{" ORG 0x8000", " IMPORT_BIN " + huge}, "Address Error"},
      {{" IMPORT_BIN " + huge + ", 0"}, "Address Error"},
      {{" IMPORT_BIN " + huge + ", 0, 0x7FFFFFFF, 0x7FFFFFFF"}, "Address Error"},
      {{" INCLUDE \"huge.bin\""}, "\"huge.bin\" in "},
      {{" ORG 0xFFFC", " IMPORT_BIN " + four}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.back());
    fresh();
    const auto started = std::chrono::steady_clock::now();
    const bool ok = assemble(c.src, temp.path("main.asm"));
    // The result alone would not tell an early refusal from one after minutes of planting, so the
    // time is checked too.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    if (!c.text) {
      EXPECT_TRUE(ok) << logText();
      // The last byte of the file fills the last address of memory.
      EXPECT_EQ(cell(0xFFFF).Value, '4');
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(logCount(c.text), 1) << logText();
  }
}

// Error 217 is left to what the assembler cannot explain: no free record in
// the source table for one more file.
TEST_F(PlacementTest, AnIncludeWithNoFreeSourceRecordIsTheInternalError) {
  // The files are included one after another, so nesting plays no part. The main source already
  // takes one record, which leaves none for the last of the kMaxSources files.
  std::vector<std::string> src;
  for (int i = 1; i <= SourceTable::kMaxSources; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ASM";
    window.provideFile(name, {" NOP"});
    src.push_back(" INCLUDE \"" + name + "\"");
  }
  EXPECT_FALSE(run(src));
  EXPECT_EQ(logCount("Internal Error! Tarn has screwed up :("), 1) << logText();
  EXPECT_EQ(assembly->pass.nErrors, 1);
}

// --- Bytes past FFFFh ----------------------------------------------------------

// On a 48K a byte planted past FFFFh lands on the ROM and low memory; it did
// so without a word.
TEST_F(PlacementTest, BytesThatWrapPastFFFFAreWarnedOncePerStatement) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<std::string> src;
    // An empty list means that the source must assemble without such a warning.
    std::vector<std::pair<int, const char*>> warnings;  // line, where the bytes land
  };
  // In the first case the four bytes take FFFEh, FFFFh, 0000h and 0001h, so the next lines start
  // at 0002h and 0003h and warn again. The loop wraps on its first round but warns once for its
  // line. A segment that itself runs past FFFFh, a flat image and the 128K banks stay silent.
  const Case cases[] = {
      {"data",
       kMachine48K,
       {" ORG 0xFFFE", " DB 1,2,3,4", " DB 5", " DB 6"},
       {{2, "0000h"}, {3, "0002h"}, {4, "0003h"}}},
      {"data up to FFFFh", kMachine48K, {" ORG 0xFFFC", " DB 1,2,3,4"}, {}},
      {"code", kMachine48K, {" ORG 0xFFFE", " LD HL,0x1234"}, {{2, "0000h"}}},
      {"a loop body", kMachine48K, {" ORG 0xFFFF", " REPT 3", " DB 1,2", " ENDM"}, {{3, "0000h"}}},
      {"a megabyte of space", kMachine48K, {" ORG 0x8000", " DS 0x100000, 1"}, {{2, "0000h"}}},
      {"the ULA+ 48K", kMachine48KULAPlus, {" ORG 0xFFFE", " DB 1,2,3,4"}, {{2, "0000h"}}},
      {"a segment that reaches past FFFFh",
       kMachine48K,
       {" SEGMENT big = 0xF000, 0x2000", " SEGMENT big", " ORG 0xFFFE", " DB 1,2,3,4"},
       {}},
      {"a flat image", kMachineCPM, {" ORG 0xFFFE", " DB 1,2,3,4"}, {}},
      {"the 128K banks", kMachine128K, {" ORG 0xFFFE", " DB 1,2,3,4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The machine is chosen before each case because the one before may have left the image in
    // another layout.
    selectMachine(c.kind);
    fresh();
    EXPECT_TRUE(run(c.src)) << logText();
    std::vector<std::string> expected, got;
    for (const auto& [line, lands] : c.warnings)
      expected.push_back(Reporter::formatPosition("MAIN.ASM", line) +
                         " : Warning!  - bytes past FFFFh wrap round to " + lands);
    // Every log line that mentions FFFFh is collected, so an extra warning, a missing one or a
    // wrong order fails the comparison.
    for (const auto& l : log())
      if (l.find("FFFFh") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, expected);
  }
  // The bytes still go where they went; only now it is said.
  selectMachine(kMachine48K);
  fresh();
  ASSERT_TRUE(run({" ORG 0xFFFE", " DB 1,2,3,4"}));
  // The block is split: two bytes fit below the end of memory and the other two start again at
  // 0000h.
  EXPECT_EQ(bytes(0xFFFE, 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(bytes(0x0000, 2), (std::vector<uint8_t>{3, 4}));
}

// --- Memory marks ------------------------------------------------------------

TEST_F(PlacementTest, MemoryMarksSetTheirFieldsOverPlantedBytes) {
  constexpr int kKeep = -1;  // the statement leaves the field as planting left it
  struct Case {
    const char* plant;  // at 0x8000; chosen so that a kept field would differ if set
    const char* stmt;
    int executable, readable, writable, rom, used;
  };
  // The planted line differs by case: DB where the mark should turn executable on, NOP where it
  // should turn it off, so a statement without effect would be noticed. In the last case the
  // length is 0 and no field may change.
  const Case cases[] = {
      {" DB 1", " MEM_CODE 0x8000, 1", 1, kKeep, kKeep, kKeep, kKeep},
      {" NOP", " MEM_VOID 0x8000, 1", 0, 0, 0, kKeep, kKeep},
      {" NOP", " MEM_RO 0x8000, 1", kKeep, 1, 0, kKeep, kKeep},
      {" NOP", " MEM_ROM 0x8000, 1", kKeep, 1, 0, 1, kKeep},
      {" NOP", " MEM_WO 0x8000, 1", 0, 0, 1, kKeep, kKeep},
      {" NOP", " MEM_VAR 0x8000, 1", 0, 1, 1, kKeep, kKeep},
      {" DB 1", " MEM_SMC 0x8000, 1", 1, 1, 1, kKeep, kKeep},
      {" DB 1", " TARNMARKUNUSED 0x8000, 1", kKeep, kKeep, kKeep, kKeep, 0},
      {" DB 1", " MEM_VOID 0x8000, 0", kKeep, kKeep, kKeep, kKeep, kKeep},
  };
  // Each case is assembled twice, first without the mark to learn what planting alone gives, then
  // with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    fresh();
    ASSERT_TRUE(run({" ORG 0x8000", c.plant})) << logText();
    // A copy, because the second assembly writes the same cell of the shared image.
    const TMemCell planted = cell(0x8000);
    ASSERT_EQ(planted.Used, 1);

    fresh();
    ASSERT_TRUE(run({" ORG 0x8000", c.plant, c.stmt})) << logText();
    const TMemCell& m = cell(0x8000);
    auto expect = [](int want, uint8_t before) { return want == kKeep ? before : want; };
    EXPECT_EQ(m.Executable, expect(c.executable, planted.Executable));
    EXPECT_EQ(m.Readable, expect(c.readable, planted.Readable));
    EXPECT_EQ(m.Writable, expect(c.writable, planted.Writable));
    EXPECT_EQ(m.ROM, expect(c.rom, planted.ROM));
    EXPECT_EQ(m.Used, expect(c.used, planted.Used));
  }
}

TEST_F(PlacementTest, MemoryMarksCoverTheWholeRange) {
  // Three cells from 9000h are marked as used, and then one in the middle is made unreadable, so
  // both ends of both ranges can be checked against their neighbours.
  ASSERT_TRUE(run({" TARNMARKUSED 0x9000, 3", " MEM_VOID 0x9001, 1"})) << logText();
  EXPECT_EQ(cell(0x8FFF).Used, 0);
  EXPECT_EQ(cell(0x9000).Used, 1);
  EXPECT_EQ(cell(0x9002).Used, 1);
  EXPECT_EQ(cell(0x9003).Used, 0);
  EXPECT_EQ(cell(0x9000).Readable, 1);
  EXPECT_EQ(cell(0x9001).Readable, 0);
  EXPECT_EQ(cell(0x9002).Readable, 1);
}

// --- EMULATE_SPECTRUM, ZXNEXTMAP, SETRADIX
// -------------------------------------

TEST_F(PlacementTest, EmulateAppliesKeywordsInOrder) {
  struct Case {
    const char* stmt;
    uint8_t kind;
    int listIndex;
  };
  // Keywords act from left to right. ULA+ alters the machine chosen so far, so after "128K" it
  // gives the 128K with ULA+, while a "128K" that follows replaces it. After CPM it leads to the
  // 48K with ULA+. Case does not matter, and without keywords the result is the 48K.
  const Case cases[] = {
      {" EMULATE_SPECTRUM \"128K\", \"ULA+\"", kMachine128KULAPlus, 3},
      {" EMULATE_SPECTRUM \"ULA+\", \"128K\"", kMachine128K, 2},
      {" TARNEMULATE \"3\", \"ulaplus\"", kMachinePlus3ULAPlus, 17},
      {" TARNEMULATE \"2\", \"ULA+\"", kMachinePlus2ULAPlus, 15},
      {" TARNEMULATE \"CPM\", \"ULA+\"", kMachine48KULAPlus, 1},
      {" TARNEMULATE \"chess\"", kMachineNascom2Chess, 7},
      {" TARNEMULATE \"CPC\"", kMachineCPC128, 11},
      {" TARNEMULATE \"CPC64\"", kMachineCPC64, 10},
      {" TARNEMULATE \"TANK\"", kMachineBattle, 12},
      {" TARNEMULATE \"NEXT\"", kMachineNext, 14},
      {" TARNEMULATE \"MORVO\"", kMachineMorvo, 18},
      {" TARNEMULATE \"128K\"", kMachine128K, 2},
      {" TARNEMULATE", kMachine48K, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    // No case expects this machine, so a statement that did nothing could not pass.
    selectMachine(kMachineCPM);
    fresh();
    ASSERT_TRUE(run({c.stmt})) << logText();
    EXPECT_EQ(sharedImage().MachineKind, c.kind);
    // The window's list has to follow the image, or its selection would disagree with the machine
    // in use.
    EXPECT_EQ(window.model().combMachineType, c.listIndex);
    EXPECT_EQ(*assembly->options.qoSupportNext, c.kind == kMachineNext ? 1 : 0);
    // The comparison uses the machine kind, not the list index: kinds up to 7 and the Next turn
    // the Spectrum float format on.
    EXPECT_EQ(*assembly->options.qoSpectrumFloats, c.kind <= 7 || c.kind == kMachineNext ? 1 : 0);
  }
}

TEST_F(PlacementTest, EmulateFlagKeywords) {
  ASSERT_TRUE(run({" EMULATE_SPECTRUM \"48K\", \"RAW\", \"NOROM\", \"CMOS\""})) << logText();
  EXPECT_TRUE(assembly->placement.RawStart);
  EXPECT_TRUE(assembly->placement.bNoROM);
  EXPECT_EQ(assembly->placement.ED71Value, 255);
  // The flag words leave the machine chosen by "48K" as it is.
  EXPECT_EQ(sharedImage().MachineKind, kMachine48K);

  fresh();
  ASSERT_TRUE(run({" EMULATE_SPECTRUM \"CMOS\", \"NMOS\""})) << logText();
  // CMOS and NMOS set the same value, and the later word wins.
  EXPECT_EQ(assembly->placement.ED71Value, 0);
  EXPECT_FALSE(assembly->placement.bNoROM);
  EXPECT_FALSE(assembly->placement.RawStart);
}

TEST_F(PlacementTest, EmulateUnknownKeywordListsTheKnownOnes) {
  EXPECT_FALSE(run({" EMULATE_SPECTRUM \"128K\", \"C64\""}));
  EXPECT_EQ(logCount("Illegal String"), 1) << logText();
  EXPECT_EQ(logCount(" [try these: \"48K, 128K, 2, 3, ULA+, RAW, NOROM, CPM, NASCOM, "
                     "OSTREL, "
                     "MEMBERSHIP, BATTLE, CPC64, CPC128, NUBRIN, MORVO, NMOS, CMOS\"]"),
            1)
      << logText();
  // The 128K named before the unknown word does not remain: after the error both the image and the
  // window stand on the 48K with ULA+.
  EXPECT_EQ(sharedImage().MachineKind, kMachine48KULAPlus);
  EXPECT_EQ(window.model().combMachineType, 1);
}

TEST_F(PlacementTest, NextMapNegativePageKeepsTheSlot) {
  selectMachine(kMachineNext);
  // The first statement puts pages 20 to 27 in the eight slots. The second changes only slot 1,
  // from 21 to 30. Slots are 2000h bytes wide, so ORG 0 writes through slot 0 and ORG 2000h
  // through slot 1.
  ASSERT_TRUE(
      run({" ZXNEXTMAP 20, 21, 22, 23, 24, 25, 26, 27", " ZXNEXTMAP -1, 30, -1, -1, -1, -1, -1, -1",
           " ORG 0x0000", " DB 0x5A", " ORG 0x2000", " DB 0xA5"}))
      << logText();
  const TMemCell* cells = sharedImage().MemCells.get();
  // Read by cell number instead of address, which proves the page itself was written: page 20
  // begins 20 * 2000h cells after the start of the Next RAM.
  EXPECT_EQ(cells[kNextRamCellBase + 20 * 0x2000].Value, 0x5A);
  EXPECT_EQ(cells[kNextRamCellBase + 30 * 0x2000].Value, 0xA5);
  // Page 21 was mapped out before anything was planted, so it must be untouched.
  EXPECT_EQ(cells[kNextRamCellBase + 21 * 0x2000].Used, 0);
}

TEST_F(PlacementTest, NextMapOnAnotherMachineIsASyntaxError) {
  // The fixture starts on the 48K, which has no such map.
  EXPECT_FALSE(run({" ZXNEXTMAP 0, 1, 2, 3, 4, 5, 6, 7"}));
  EXPECT_EQ(logCount("Syntax Error"), 1) << logText();
  EXPECT_EQ(sharedImage().NextMapActive, 0);
}

TEST_F(PlacementTest, SetRadixAppliesToLeadingZeroConstants) {
  // 0FF has a leading zero and is read in radix 16 as 255, while 10 has none and stays decimal.
  // After SETRADIX 0 the constant 010 is ten as well, neither eight nor sixteen.
  ASSERT_TRUE(run({" ORG 0x8000", " SETRADIX 16", " DB 0FF, 10", " SETRADIX 0", " DB 010"}))
      << logText();
  EXPECT_EQ(cell(0x8000).Value, 0xFF);
  EXPECT_EQ(cell(0x8001).Value, 10);
  EXPECT_EQ(cell(0x8002).Value, 10);
}

}  // namespace
}  // namespace tarn
