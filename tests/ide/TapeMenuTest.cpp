/*
 * Checks the tape menu logic without Qt widgets: scroll bar values go into the window model, the
 * change handler carries them to the tape player, and the menu clicks load, play, rewind and
 * export a tape. Files are written to a temporary folder and the results are read from the
 * player's state, the menu's caption and the disk.
 */
#include "ide/TapeMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/TempFolder.h"
#include "emulation/spectrum/TapeSupport.h"
#include "memory/Z80Registers.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// The order of the members matters: tape is built from regs and window, and menu from window's
// model and tape, so each must come after what it uses.
struct TapeMenuTest : ::testing::Test {
  TempFolder temp{"tarn-tapemenu"};
  RecordingWindow window;
  Z80Registers regs;
  TapeSupport tape{regs, window};
  TapeMenu menu{window.model(), tape};

  // A TAP file of one 5-byte data block.
  std::string writeTap(const std::string& name) {
    const std::string path = temp.path(name);
    std::ofstream f(path, std::ios::binary);
    // The block starts with its length, 7, low byte first: one flag byte, five data bytes and one
    // checksum. The checksum is the XOR of flag and data, here 0xFE.
    const unsigned char bytes[] = {7, 0, 0xFF, 1, 2, 3, 4, 5, 0xFF ^ 1 ^ 2 ^ 3 ^ 4 ^ 5};
    f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
  }
};

TEST(FormatTenths, WritesTenths) {
  // -5 is the delicate case: -5 / 10 is 0 in integer arithmetic, so the minus sign has to be
  // written separately.
  const std::pair<int, const char*> cases[] = {{0, "0.0"},      {5, "0.5"},   {-990, "-99.0"},
                                               {1000, "100.0"}, {-5, "-0.5"}, {1, "0.1"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatTenths(n), text) << n;
}

TEST_F(TapeMenuTest, ScrollBarsSetTheCaptionAndThePlayer) {
  struct Case {
    int speed, amplitude, frequency;
    const char* caption;
    uint32_t period;
  };
  // Frequency is in tenths of a hertz, and period times frequency is 35,000,000 in every row: 100
  // (10.0Hz) gives 350,000.
  const Case cases[] = {
      {1000, 0, 1, "Tape Testing Options (0.0%,0.0%,0.1Hz)", 35'000'000},
      {10, 500, 100, "Tape Testing Options (-99.0%,50.0%,10.0Hz)", 350'000},
      {2000, 15, 20, "Tape Testing Options (100.0%,1.5%,2.0Hz)", 1'750'000},
  };
  for (const Case& c : cases) {
    window.model().sbTapeSpeedError = c.speed;
    window.model().sbTapeWowAndFlutterAmplitude = c.amplitude;
    window.model().sbTapeWowAndFlutterFrequency = c.frequency;
    menu.sbTapeSpeedErrorChange();
    EXPECT_EQ(menu.gbTapeOptionsCaption(), c.caption);
    EXPECT_EQ(tape.TapeSpeed, static_cast<uint32_t>(c.speed));
    EXPECT_EQ(tape.TapeWowAmplitude, static_cast<uint32_t>(c.amplitude));
    EXPECT_EQ(tape.TapeWowPeriod, c.period);
  }
}

TEST_F(TapeMenuTest, OpenLoadsTheTapeAndNamesTheWav) {
  const std::string path = writeTap("game.tzx");  // a TAP under a TZX name still loads
  menu.mnuOpenTZXClick(path);
  EXPECT_EQ(tape.state().FileName, path);
  EXPECT_EQ(menu.SaveWAVDialogFileName, temp.path("game.wav"));
  EXPECT_GT(tape.TapePulses().size(), 2u);
  EXPECT_FALSE(tape.state().Playing);

  menu.mnuTapePlayClick();
  EXPECT_TRUE(tape.state().Playing);
  menu.mnuTapePauseClick();
  EXPECT_FALSE(tape.state().Playing);
  menu.mnuTapePauseClick();
  EXPECT_TRUE(tape.state().Playing);
  // Moves the position by hand so that the rewind has something to undo; rewinding must not stop
  // the playing.
  tape.TapePulseIndex = 5;
  menu.mnuTapeRewindClick();
  EXPECT_EQ(tape.TapePulseIndex, 0u);
  EXPECT_TRUE(tape.state().Playing);

  // Cancelled dialogs change nothing.
  menu.mnuOpenTZXClick(std::nullopt);
  // A cancelled dialog counts as success, so the caller has no error to report.
  EXPECT_TRUE(menu.mnuTapeExportWAVCleanClick(std::nullopt));
  EXPECT_EQ(tape.state().FileName, path);
  EXPECT_EQ(menu.SaveWAVDialogFileName, temp.path("game.wav"));
  EXPECT_FALSE(std::filesystem::exists(temp.path("game.wav")));
}

TEST_F(TapeMenuTest, ExportsCleanAndDirtyWavFiles) {
  menu.mnuOpenTZXClick(writeTap("t.tap"));
  ASSERT_TRUE(menu.mnuTapeExportWAVCleanClick(temp.path("clean.wav")));
  window.model().sbTapeWowAndFlutterAmplitude = 100;
  window.model().sbTapeWowAndFlutterFrequency = 50;
  menu.sbTapeSpeedErrorChange();
  ASSERT_TRUE(menu.mnuTapeExportWAVDirtyClick(temp.path("dirty.wav")));
  const auto clean = std::filesystem::file_size(temp.path("clean.wav"));
  // A plain WAV header takes 44 bytes, so a larger file holds samples too.
  EXPECT_GT(clean, 44u);
  EXPECT_GT(std::filesystem::file_size(temp.path("dirty.wav")), 44u);
  EXPECT_FALSE(menu.mnuTapeExportWAVCleanClick(temp.path("missing/folder/x.wav")));
}

}  // namespace
}  // namespace tarn
