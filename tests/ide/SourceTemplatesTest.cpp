/*
 * Makes sources from named templates, assembles them and checks what comes out: snapshot and tape
 * files, a bot's bytes, memory cells and the assembly log. SourceTemplatesArea puts a template
 * into the window's source records, and the assembly area inherited from the fixture then
 * assembles those records through AssBTNClick. NewFromTemplate must therefore succeed before the
 * button is pressed. The last test assembles nothing and follows the callbacks around replacing
 * the sources instead.
 */
#include "ide/SourceTemplates.h"

#include <cstdlib>

#include "assembler/CommonServices.h"
#include "ide/AssemblyAreaFixture.h"

namespace tarn {
namespace {

// Runs the tests with the fixture's dir as the current folder. That setting belongs to the whole
// process, so the old folder is put back, and before the base teardown, so that the process isn't
// still standing in dir while that runs.
class SourceTemplatesTest : public AssemblyAreaTest {
 protected:
  void SetUp() override {
    AssemblyAreaTest::SetUp();
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    AssemblyAreaTest::TearDown();
  }
  // The independent reader's output, empty when it is not installed.
  static std::string tool(const std::string& command, const std::string& file) {
    if (std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) != 0) return {};
    const std::string out = file + ".txt";  // removed by the caller
    // A reader that is installed but fails gives "failed" and not an empty text. The caller takes
    // empty to mean not installed, so a real failure reaches its checks instead of turning into a
    // skip.
    if (std::system((command + " '" + file + "' > '" + out + "' 2>&1").c_str()) != 0)
      return "failed";
    std::ifstream f(out);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  fs::path old;
};

TEST_F(SourceTemplatesTest, EverySpectrumTemplateAssemblesAndWritesItsSnapshotAndTape) {
  const struct {
    const char* memo;
    const char* machine;  // as snapdump names it
  } cases[] = {{"mTemplateZX48", "48K"}, {"mTemplateZX128", "128K"}, {"mTemplateZX2", "+3"}};
  bool readers = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memo);
    // An unnamed source's files go to the program's folder.
    const std::string szx = ExeFolder() + "NewFile.szx", tzx = ExeFolder() + "NewFile.tzx";
    // Files left by an earlier case or run would satisfy the exists checks below, since the three
    // templates share the same two names.
    fs::remove(szx);
    fs::remove(tzx);
    SourceTemplatesArea templates(window);
    ASSERT_TRUE(templates.NewFromTemplate(c.memo));
    window.sources().SourceFiles[0].bHasEditor = true;
    area->AssBTNClick();
    ASSERT_TRUE(area->LastAssemblyResult());
    EXPECT_TRUE(logHas("nErrors = 0 ")) << window.model().mDebugMemo.text();
    ASSERT_TRUE(fs::exists(szx));
    ASSERT_TRUE(fs::exists(tzx));
    const std::string snap = tool("snapdump", szx);
    const std::string tape = tool("tzxlist", tzx);
    // The outputs lie in the program's folder, outside dir, so they are removed here, before the
    // checks on their contents. The .txt files are there only if the reader ran; removing a
    // missing file does no harm.
    for (const std::string& f : {szx, tzx, szx + ".txt", tzx + ".txt"}) fs::remove(f);
    // A missing reader drops just the content checks. The remaining templates are still assembled,
    // and the skip is reported after the loop.
    if (snap.empty() || tape.empty()) {
      readers = false;
      continue;
    }
    EXPECT_NE(snap.find("machine: Spectrum " + std::string(c.machine)), std::string::npos) << snap;
    EXPECT_NE(snap.find("PC:  0x8000"), std::string::npos) << snap;
    EXPECT_NE(tape.find("Standard Speed Data"), std::string::npos) << tape;
    // The tape listing shows bytes in hex: 4e is N, 65 is e, 77 is w, and so on through 46 69 6c
    // 65 for File.
    EXPECT_NE(tape.find("4e 65 77 46 69 6c 65"), std::string::npos) << "the name NewFile";
  }
  if (!readers) GTEST_SKIP() << "tzxlist or snapdump (fuse-emulator-utils) is not installed";
}

TEST_F(SourceTemplatesTest, TheBattleTemplateWritesItsBotBesideTheProgram) {
  const std::string bot = ExeFolder() + "botCode/MyTank.tz8";
  fs::remove(bot);
  SourceTemplatesArea templates(window);
  ASSERT_TRUE(templates.NewFromTemplate("mTemplateBattle"));
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  EXPECT_TRUE(logHas(bot)) << "tarnprint names the file";
  std::ifstream f(bot, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  // The whole file is compared, so a header or padding around the four code bytes would fail.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x76, 0xC3, 0x00, 0x00}));  // halt; jp 0
  fs::remove(bot);
}

TEST_F(SourceTemplatesTest, TheInvadersGameAssemblesForThe48KAndStartsAtItsEntry) {
  SourceTemplatesArea templates(window);
  int sourcePage = 0;
  templates.ShowSourcePage = [&] { ++sourcePage; };
  ASSERT_TRUE(templates.NewFromTemplate("mTemplateInv48"));
  EXPECT_EQ(sourcePage, 1);
  area->AssBTNClick();
  ASSERT_TRUE(area->LastAssemblyResult());
  EXPECT_TRUE(logHas("nErrors = 0 ")) << window.model().mDebugMemo.text();
  EXPECT_EQ(window.model().combMachineType, 0) << "the 48K";
  // di; ld sp,$FDF0 at $8000
  EXPECT_EQ(image().MemCells[image().MapAddressToCell(0x8000)].Value, 0xF3);
  // 0x31 is the opcode of ld sp,nn. Its operand would follow low byte first, as F0 FD.
  EXPECT_EQ(image().MemCells[image().MapAddressToCell(0x8001)].Value, 0x31);
}

TEST_F(SourceTemplatesTest, ATemplateReplacesTheSourcesUnlessTheSaveIsCancelled) {
  auto& recs = window.sources().SourceFiles;
  recs[0].FileName = "/old/main.asm";
  recs[0].Lines = {" nop"};
  recs[3].FileName = "/old/inc.asm";
  std::vector<std::string> loaded;
  std::vector<std::string> calls;
  SourceTemplatesArea templates(window);
  templates.EmulatorStop = [&] { calls.push_back("stop"); };
  templates.TarnCheckSave = [] { return false; };
  // Clears record 3 alone, so the new name in record 0 must come from the template code itself.
  templates.TarnClearSources = [&] { recs[3] = TSource{}; };
  templates.SetCaption = [&](const std::string& c) { calls.push_back(c); };
  templates.LoadEditor0 = [&](const std::vector<std::string>& l) { loaded = l; };
  // A refused save leaves both records and the editor untouched, yet the emulator has been stopped
  // by then. That is why calls ends up with two stops but one caption.
  EXPECT_FALSE(templates.NewFromTemplate("mTemplateZX48"));
  EXPECT_EQ(recs[0].FileName, "/old/main.asm");
  EXPECT_EQ(recs[3].FileName, "/old/inc.asm");
  EXPECT_TRUE(loaded.empty());

  templates.TarnCheckSave = [] { return true; };
  EXPECT_TRUE(templates.NewFromTemplate("mTemplateZX2"));
  EXPECT_EQ(recs[0].FileName, "NEWFILE.ASM");
  EXPECT_TRUE(recs[3].FileName.empty());
  ASSERT_GE(loaded.size(), 2u);
  EXPECT_EQ(loaded[1],
            "; Note that Tarn's emulation for this model is untested, especially memory "
            "contention timings.");
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "stop", "Tarn-ish [NEWFILE.ASM]"}));
}

}  // namespace
}  // namespace tarn
