// The output-file queue and its dispatcher: allocation, merging by name and
// kind, the writing order, commands after files, and the reports of files
// that were not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assembler/AsmFixture.h"
#include "assembler/CommonServices.h"
#include "assembler/LinkServices.h"
#include "assembler/OutputQueue.h"
#include "common/TempFolder.h"
#include "output/Writers.h"
#include "platform/Files.h"
#include "window/WindowModel.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

TEST(OutputFileQueueTest, HandsOutAtMost511EntriesAndClearingStartsAgain) {
  OutputFileQueue q;
  for (int k = 1; k <= 511; ++k) {
    ASSERT_EQ(q.NewOutputFile(), k);
    q.entry(k).Sort = ftBinary;
  }
  EXPECT_EQ(q.NewOutputFile(), -1);
  EXPECT_EQ(q.FindOrAddOutputFile("new", false, ftBinary), -1);
  EXPECT_EQ(q.OutputFileCount, 512);
  q.entry(3).Sort = ftBinary;
  q.entry(3).FileName = "x";
  q.entry(3).NEXpu8FileHandle = 7;
  q.ClearOutputFiles();
  EXPECT_EQ(q.OutputFileCount, 1);
  EXPECT_EQ(q.OutputFiles[2].Sort, ftNull);
  EXPECT_TRUE(q.OutputFiles[2].FileName.empty());
  EXPECT_EQ(q.OutputFiles[2].NEXpu8FileHandle, -1);
  EXPECT_EQ(q.NewOutputFile(), 1);
}

TEST(OutputFileQueueTest, AnEntryIsTakenOverOnlyBySameNameAndKind) {
  OutputFileQueue q;
  auto add = [&](const std::string& name, TFileKind kind, bool bNew = false) {
    const int k = q.FindOrAddOutputFile(name, bNew, kind);
    q.entry(k).Sort = kind;
    q.entry(k).FileName = name;
    return k;
  };
  const int bin = add("a.bin", ftBinary);
  EXPECT_EQ(add("a.bin", ftBinary), bin);
  EXPECT_NE(add("a.bin", ftIntelHex), bin);  // another kind: its own entry
  EXPECT_NE(add("A.BIN", ftBinary), bin);    // names are case-sensitive
  const int del = add("a.bin", ftFileDelete, true);
  EXPECT_NE(del, bin);
  EXPECT_NE(add("a.bin", ftFileDelete, true), del);  // file operations never merge
  EXPECT_EQ(q.FindOutputFile("a.bin"), bin);
  EXPECT_EQ(q.FindOutputFileOfKind("a.bin", ftFileDelete), del);
  EXPECT_EQ(q.FindOutputFile("missing"), -1);
}

class RecordingLink : public LinkHost {
 public:
  void Torvex_ClearSymbols() override {}
  void Torvex_AddSymbol(const std::string&, int64_t) override {}
  void Torvex_ClearBlocks() override { events.push_back("clear"); }
  void Torvex_AddBlock(uint32_t Address, uint32_t Length, uint32_t Entry) override {
    events.push_back(std::to_string(Address) + "," + std::to_string(Length) + "," +
                     std::to_string(static_cast<int32_t>(Entry)));
  }
  void Torvex_WriteEmptyLine() override { events.push_back("line"); }
  std::vector<std::string> events;
};

class QueueTest : public AsmFixture, public TempFolder {
 protected:
  QueueTest() : TempFolder("tarn-queue") {}

  bool writeAll() {
    OutputContext ctx(*assembly, &link);
    return WriteAllOutputFiles(ctx);
  }
  RecordingLink link;
};

TEST_F(QueueTest, The512thOutputDirectiveRunsOutOfResources) {
  std::vector<std::string> src;
  for (int i = 0; i < 511; ++i) src.push_back(" output_bin \"f" + std::to_string(i) + "\",0,1");
  ASSERT_TRUE(assemble(src));
  EXPECT_EQ(assembly->outputs.OutputFileCount, 512);
  src.push_back(" output_bin \"one-too-many\",0,1");
  EXPECT_FALSE(assemble(src));
  EXPECT_TRUE(logHas("Ran out of resources"));
}

TEST_F(QueueTest, TwoBinaryOutputsOfOneNameKeepTheFirstPlaceAndTheLaterRange) {
  ASSERT_TRUE(assemble({" output_bin \"a.bin\",$8000,$100", " output_db \"b.db\",0,1",
                        " output_bin \"a.bin\",$9000,16", " output_bin \"a.bin\",0,4,10"}));
  OutputFileQueue& q = assembly->outputs;
  ASSERT_EQ(q.OutputFileCount, 4);
  const std::string a = ResolveSourcePath(window.sources(), "a.bin");
  EXPECT_EQ(q.entry(1).FileName, a);
  EXPECT_EQ(q.entry(1).Start, 0x9000u);
  EXPECT_EQ(q.entry(1).Length, 16u);
  EXPECT_EQ(q.entry(2).Sort, ftHexDB);
  EXPECT_EQ(q.entry(3).Sort, ftBinaryInsert);
  EXPECT_EQ(q.entry(3).Param1, 10u);
}

TEST_F(QueueTest, LinkBlocksArriveInSourceOrderAndTheQueueEndsEmpty) {
  ASSERT_TRUE(assemble({" output_kelo $8000,16,$8000", " output_kelo $9000,4"}));
  EXPECT_TRUE(writeAll());
  EXPECT_EQ(link.events,
            (std::vector<std::string>{"clear", "32768,16,32768", "36864,4,-1", "line"}));
  EXPECT_EQ(assembly->outputs.OutputFileCount, 1);
  for (const TFILE_Def& e : assembly->outputs.OutputFiles) ASSERT_EQ(e.Sort, ftNull);
}

TEST_F(QueueTest, AFileThatIsNotWrittenIsReportedAndFailsTheRun) {
  // A regular file where the folder should be: the file cannot be created.
  ASSERT_TRUE(platform::writeWholeFile(path("blocker"), std::string_view("x")));
  const std::string blocked = path("blocker") + "/s.szx";
  ASSERT_TRUE(assemble({" output_szx \"" + blocked + "\"", " output_kelo 0,1"}));
  EXPECT_FALSE(writeAll());
  EXPECT_TRUE(logHas("\"" + blocked + "\" not written"));
  // The entries after the failed one are still handed on.
  EXPECT_EQ(link.events.size(), 3u);
  EXPECT_EQ(assembly->outputs.OutputFileCount, 1);
}

TEST_F(QueueTest, CommandsRunAfterAllFilesWhateverTheirPlace) {
  const std::string out = path("order.txt");
  // Each command writes its line only when the snapshot queued after the
  // first of them is already there.
  const std::string command = " tarninvoke \"test -f p.z80 && echo one >> order.txt\",\"";
  ASSERT_TRUE(assemble({command + dir().string() + "\"", " output_z80 \"" + path("p.z80") + "\"",
                        command + dir().string() + "\""}));
  EXPECT_TRUE(writeAll());
  // The same command twice runs twice.
  const auto text = platform::readWholeFile(out);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::string(text->begin(), text->end()), "one\none\n");
}

TEST_F(QueueTest, ACommandThatCannotStartShowsAMessage) {
  const std::string missing = path("no-such-folder");
  ASSERT_TRUE(assemble({" tarninvoke \"true\",\"" + missing + "\""}));
  EXPECT_FALSE(writeAll());
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0], "Unable to invoke [true]");
}

TEST_F(QueueTest, SnapshotOfAMachineWithoutSNAFormIsRefusedWithTheMessage) {
  window.model().combMachineType = 6;  // NASCOM 2
  ASSERT_TRUE(assemble({" output_sna \"" + path("x.sna") + "\""}));
  EXPECT_FALSE(writeAll());
  EXPECT_TRUE(logHas("Sorry, Tarn can't generate SNA files for this machine model"));
  EXPECT_FALSE(platform::fileExists(path("x.sna")));
}

TEST_F(QueueTest, AFailedAssemblyQueuesNothing) {
  EXPECT_FALSE(assemble({" output_bin \"a.bin\",0,1", " foo bar"}));
  EXPECT_EQ(assembly->outputs.OutputFileCount, 1);
}

}  // namespace
}  // namespace tarn
