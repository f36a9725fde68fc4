#include "ide/AssemblyArea.h"

#include "ide/AssemblyAreaFixture.h"

namespace tarn {
namespace {

TEST_F(AssemblyAreaTest, MultipassWritesItsFileAfterEveryRound) {
  // Each round plants its own round number, so the file seen after a round
  // tells which round wrote it.
  source({" multipass 3", " org $8000", " db multipass",
          " output_bin \"" + dir + "/round.bin\",$8000,1"});
  std::vector<std::string> captions;
  std::vector<std::vector<uint8_t>> seen;
  area->hooks.CaptionChanged = [&](const std::string& c) { captions.push_back(c); };
  area->hooks.Emulator_AfterAssembly = [&] { seen.push_back(fileBytes("round.bin")); };
  int handedOver = 0;
  area->hooks.EmulatorAssembled = [&] { ++handedOver; };
  area->AssBTNClick();
  EXPECT_TRUE(area->LastAssemblyResult());
  EXPECT_EQ(area->OutputRounds(), 3);
  EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{{0}, {1}, {2}}));
  EXPECT_EQ(captions, (std::vector<std::string>{"ABORT!", "Assemble", "Assemble (1)",
                                                "Assemble (2)", "Assemble"}));
  EXPECT_EQ(handedOver, 1);
  EXPECT_EQ(area->btnAssembleCaption(), "Assemble");
}

TEST_F(AssemblyAreaTest, AFailedRoundEndsTheLoopWithoutWritingOrHandingOver) {
  source({" multipass 3", " org $8000", " if multipass = 1", "  ld a,", " endif", " db 1",
          " output_bin \"" + dir + "/f.bin\",$8000,1"});
  int handedOver = 0;
  area->hooks.EmulatorAssembled = [&] { ++handedOver; };
  area->AssBTNClick();
  EXPECT_FALSE(area->LastAssemblyResult());
  EXPECT_EQ(area->OutputRounds(), 1);
  EXPECT_EQ(window.model().MultipassCnt, 2u);
  EXPECT_EQ(handedOver, 0);
}

TEST_F(AssemblyAreaTest, APressDuringTheAssemblyAborts) {
  // The assembler pumps window messages every 100,000 statements; the second
  // click arrives through that pump.
  std::vector<std::string> lines = {" org $8000"};
  for (int i = 0; i < 250000; ++i) lines.push_back(" nop");
  lines.push_back(" output_bin \"" + dir + "/never.bin\",$8000,1");
  source(std::move(lines));
  int presses = 0;
  window.onPump = [&] {
    if (assembly->driver.bAssembling && presses++ == 0) area->AssBTNClick();
  };
  area->AssBTNClick();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(area->LastAssemblyResult());
  EXPECT_TRUE(logHas("ABORTED!"));
  EXPECT_FALSE(fs::exists(dir + "/never.bin"));
  EXPECT_EQ(area->btnAssembleCaption(), "Assemble");
}

TEST_F(AssemblyAreaTest, AnEmptyMainSourceDoesNothing) {
  source({});
  int after = 0;
  area->hooks.AfterAssemble = [&](bool) { ++after; };
  area->AssBTNClick();
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(area->LastAssemblyResult());
}

TEST_F(AssemblyAreaTest, AnIncludedTabAssemblesTheMainFileBeforeIt) {
  source({" org $8000", " db 7"});
  auto& recs = window.sources().SourceFiles;
  recs[0].bIsAMainFile = true;
  recs[1].FileName = "inc.asm";
  recs[1].Lines = {" db 9"};
  int copied = -1;
  area->hooks.ActiveSourceIndex = [] { return 1; };
  area->hooks.CopyEditorToLines = [&](int i) { copied = i; };
  area->AssBTNClick();
  EXPECT_EQ(copied, 0);
  EXPECT_TRUE(area->LastAssemblyResult());
}

TEST_F(AssemblyAreaTest, MarginShowsAddressAndEightBytesThenDots) {
  window.model().cbShowAssemblyData = true;
  source({" org $8000", " db 1,2,3,4,5,6,7,8,9,10", " db $AA", " nop"});
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  const auto& links = area->LineLinks(0);
  ASSERT_GE(links.size(), 5u);
  const std::string label = image().PageLabels[links[2].User >> 13];
  EXPECT_EQ(links[2].UserMsg, label + "8000 01 02 03 04 05 06 07 08..");
  EXPECT_EQ(links[3].UserMsg, label + "800A AA");
  EXPECT_EQ(links[1].User, kNoLinkedCell);
  EXPECT_EQ(image().MemCells[links[2].User].Value, 1);
}

TEST_F(AssemblyAreaTest, EditorBreakpointsAreReappliedToTheNewCode) {
  source({" org $8000", " nop", " ld a,1"});
  area->hooks.LineBreakpointProgram = [](int, int line) -> uint8_t { return line == 3 ? 5 : 0; };
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  const uint32_t cell = area->LineLinks(0)[3].User;
  EXPECT_EQ(image().MemCells[cell].BreakpointByte & 0x0F, 5);
  EXPECT_EQ(image().MemCells[cell + 1].BreakpointByte & 0x0F, 0);
}

TEST_F(AssemblyAreaTest, ProfileMarginOnCpmShowsOnlyTheSum) {
  window.model().cbShowProfileData = true;
  source({" org $8000", " ld a,1"});
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  const uint32_t cell = area->LineLinks(0)[2].User;
  image().MemCells[cell].ProfileTStates = 7;
  image().MemCells[cell + 1].ProfileTStates = 3;
  image().MemCells[cell].LastFetchFrameT = 42;
  image().MachineKind = 8;
  area->UpdateUserFields();
  EXPECT_EQ(area->LineLinks(0)[2].UserMsg, "10");
  image().MachineKind = 0;
  area->UpdateUserFields();
  EXPECT_EQ(area->LineLinks(0)[2].UserMsg, "    42 : 10");
}

TEST_F(AssemblyAreaTest, CodePageDumpMatchesItsGoldenText) {
  window.model().cbShowCodeFlags = true;
  source({" org $0010", " db \"Hello\",0,$FF", " org $0100", " db 1", " org $C000", " nop",
          " ld a,$3E"});
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  std::ifstream golden(std::string(TARN_SOURCE_DIR) + "/tests/ide/data/codepage.txt");
  ASSERT_TRUE(golden) << "golden text missing";
  std::vector<std::string> expected;
  for (std::string l; std::getline(golden, l);) expected.push_back(l);
  EXPECT_EQ(area->TarnHexMemo.lines(), expected);
}

TEST_F(AssemblyAreaTest, AnAllZeroMemoryDumpsOnlyAddressZero) {
  window.model().cbShowCodeFlags = true;
  area->TarnShowHex();
  ASSERT_EQ(area->TarnHexMemo.count(), 1u);
  EXPECT_EQ(area->TarnHexMemo.line(0).substr(0, 6), "0000  ");
  window.model().cbShowCodeFlags = false;
  area->TarnHexMemo.clear();
  area->TarnShowHex();
  EXPECT_TRUE(area->TarnHexMemo.empty());
}

}  // namespace
}  // namespace tarn
