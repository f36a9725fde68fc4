// The PC key table as data and its application to the machines' inputs.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>
#include <set>
#include <string>
#include <vector>

#include "ide/KeyMapping.h"
#include "platform/VirtualKeys.h"

namespace tarn {
namespace {

TEST(KeyMappingTest, TableIsConsistent) {
  std::set<std::pair<int, int>> nascom, spectrum;
  std::set<int> membership;
  int last = 0;
  for (const PcKeyMapping& k : PcKeyTable()) {
    EXPECT_GT(k.Code, last) << k.Name;  // sorted, one entry per code
    last = k.Code;
    if (k.NascomRow >= 0) {
      EXPECT_LT(k.NascomRow, 8) << k.Name;
      EXPECT_EQ(k.NascomMask & (k.NascomMask - 1), 0) << k.Name;  // one bit
      EXPECT_TRUE(nascom.insert({k.NascomRow, k.NascomMask}).second) << k.Name;
    }
    if (k.SpectrumMask != 0 && !k.CapsShift) {
      EXPECT_TRUE(spectrum.insert({k.SpectrumRow, k.SpectrumMask}).second) << k.Name;
    }
    if (k.MembershipKey >= 0) {
      EXPECT_TRUE(membership.insert(k.MembershipKey).second) << k.Name;
    }
  }
  EXPECT_EQ(membership.size(), 16u);
  // Spot checks against the Spectrum half-rows.
  struct Case {
    int code, row, mask, nrow, nmask;
  } cases[] = {{'Z', 0, 0x02, 2, 0x10}, {'B', 7, 0x10, 1, 0x02}, {'P', 5, 0x01, 6, 0x20},
               {'H', 6, 0x10, 1, 0x01}, {'6', 4, 0x10, 2, 0x04}, {13, 6, 0x01, 0, 0x02},
               {188, 0, 0, 4, 0x02}};
  for (const Case& c : cases) {
    const PcKeyMapping* k = FindPcKey(c.code);
    ASSERT_NE(k, nullptr) << c.code;
    EXPECT_EQ(k->SpectrumRow, c.row) << k->Name;
    EXPECT_EQ(k->SpectrumMask, c.mask) << k->Name;
    EXPECT_EQ(k->NascomRow, c.nrow) << k->Name;
    EXPECT_EQ(k->NascomMask, c.nmask) << k->Name;
  }
  EXPECT_EQ(FindPcKey(91), nullptr);
}

TEST(KeyMappingTest, QtKeysGiveTheVirtualKeyOfTheKeyPressed) {
  // Shifted US symbols name the key they are on, so press and release of
  // one key agree whichever way Shift moved in between; the keypad has
  // codes of its own.
  struct Case {
    int qt;
    bool keypad, shift;
    int vk;
  } cases[] = {{Qt::Key_Q, false, false, 'Q'},          {Qt::Key_Comma, false, false, 188},
               {Qt::Key_Less, false, true, 188},        {Qt::Key_Enter, true, false, 13},
               {Qt::Key_F1, false, false, 112},         {Qt::Key_F9, false, false, 120},
               {Qt::Key_Exclam, false, true, '1'},      {Qt::Key_ParenRight, false, true, '0'},
               {Qt::Key_Colon, false, true, 186},       {Qt::Key_QuoteDbl, false, true, 222},
               {Qt::Key_NumberSign, false, false, 223}, {Qt::Key_NumberSign, false, true, '3'},
               {Qt::Key_7, true, false, 103},           {Qt::Key_Plus, true, false, 107},
               {Qt::Key_Plus, false, true, 187},        {Qt::Key_PageUp, false, false, 33},
               {Qt::Key_Delete, false, false, 46},      {Qt::Key_Control, false, false, 17},
               {Qt::Key_sterling, false, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::VirtualKeyOfQtKey(c.qt, c.keypad, c.shift), c.vk) << std::hex << c.qt;
}

struct KeyMappingFixture : ::testing::Test {
  KeyMappingFixture() {
    keys.Stimulation_KeyPress = [this](int r, int m) {
      log.push_back("P" + std::to_string(r) + "," + std::to_string(m));
    };
    keys.Stimulation_KeyRelease = [this](int r, int m) {
      log.push_back("R" + std::to_string(r) + "," + std::to_string(m));
    };
    keys.RunControl = [this](RunKey k) { runs.push_back(k); };
    keys.NascomKeyMatrix = &nascom;
    keys.MembershipKeypad = &keypad;
    keys.OstrelButtonBits = &ostrel;
    nascom.fill(0xFF);
  }
  KeyMapping keys;
  std::vector<std::string> log;
  std::vector<RunKey> runs;
  std::array<uint8_t, 8> nascom{};
  std::array<uint8_t, 16> keypad{};
  std::array<uint8_t, 3> ostrel{};
  ModifierState none;
};

TEST_F(KeyMappingFixture, CursorKeyPressesCapsShiftAndReleasesIt) {
  keys.EmulationPageShown = true;
  keys.FormKeyDown(37, none);
  EXPECT_EQ(log, (std::vector<std::string>{"P3,16", "P0,1"}));
  EXPECT_EQ(nascom[2], 0xBF);
  EXPECT_EQ(ostrel[0], 1);
  log.clear();
  keys.FormKeyUp(37, none);
  // The left-Shift release runs first on every key up.
  EXPECT_EQ(log, (std::vector<std::string>{"R0,1", "R3,16", "R0,1"}));
  EXPECT_EQ(nascom[2], 0xFF);
  EXPECT_EQ(ostrel[0], 0);
}

TEST_F(KeyMappingFixture, PagesDecideWhatEachKeyReaches) {
  // Off the emulation page: no matrix changes, but Ostrel flags and the
  // function keys still work; F4 acts on press only.
  keys.FormKeyDown(' ', none);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ostrel[2], 1);
  keys.FormKeyDown(120, none);
  keys.FormKeyDown(115, none);
  keys.FormKeyUp(115, none);
  EXPECT_EQ(runs, (std::vector<RunKey>{RunKey::Stop, RunKey::ToggleFollow}));

  // The Membership keypad on the second page unless its console has focus.
  keys.Emulation2PageShown = true;
  keys.FormKeyDown('A', none);
  EXPECT_EQ(keypad[10], 1);
  EXPECT_TRUE(log.empty());
  keys.FormKeyUp('A', none);
  EXPECT_EQ(keypad[10], 0);
  keys.MembershipConsoleActive = true;
  keys.FormKeyDown('A', none);
  EXPECT_EQ(keypad[10], 0);

  // Punctuation records row 0 mask 0 and moves its NASCOM bit; a running
  // machine on the emulation page swallows the key.
  keys.Emulation2PageShown = false;
  keys.EmulationPageShown = true;
  EXPECT_FALSE(keys.FormKeyDown(188, none));
  EXPECT_EQ(log, (std::vector<std::string>{"P0,0"}));
  EXPECT_EQ(nascom[4], 0xFD);
  keys.RunTimerEnabled = true;
  EXPECT_TRUE(keys.FormKeyUp(188, none));
  EXPECT_EQ(nascom[4], 0xFF);
}

TEST_F(KeyMappingFixture, ShiftKeysAreTheSpectrumShifts) {
  keys.EmulationPageShown = true;
  keys.FormKeyDown(kVkRightShift, {false, true, false});
  keys.FormKeyDown(kVkLeftShift, {true, true, true});
  EXPECT_TRUE(keys.bShiftPressed);
  EXPECT_TRUE(keys.bCtrlPressed);
  EXPECT_EQ(nascom[0], 0xFF & ~0x30);
  log.clear();
  keys.FormKeyUp(kVkRightShift, {true, false, true});
  EXPECT_EQ(log, (std::vector<std::string>{"R7,2"}));
  keys.FormKeyUp(kVkLeftShift, {false, false, false});
  EXPECT_FALSE(keys.bShiftPressed);
  EXPECT_FALSE(keys.bCtrlPressed);
  EXPECT_EQ(nascom[0], 0xFF);
}

TEST_F(KeyMappingFixture, QtKeyEventsDriveTheMapping) {
  // Right Shift down, then a letter: SYMBOL SHIFT and the letter; the right
  // Shift released alone releases SYMBOL SHIFT.
  PcKeyboardState board;
  keys.EmulationPageShown = true;
  auto press = [&](int qtKey, uint32_t scan) {
    keys.FormKeyDown(board.keyEvent(qtKey, scan, true), board.now());
  };
  auto release = [&](int qtKey, uint32_t scan) {
    keys.FormKeyUp(board.keyEvent(qtKey, scan, false), board.now());
  };
  press(Qt::Key_Shift, 62);
  press(Qt::Key_M, 58);
  EXPECT_EQ(log, (std::vector<std::string>{"P7,2", "P7,2", "P7,4"}));
  log.clear();
  release(Qt::Key_M, 58);
  release(Qt::Key_Shift, 62);
  EXPECT_EQ(log, (std::vector<std::string>{"R0,1", "R7,4", "R0,1", "R7,2"}));
  press(Qt::Key_Shift, 50);
  EXPECT_TRUE(keys.bShiftPressed);
  press(Qt::Key_Control, 37);
  EXPECT_TRUE(keys.bCtrlPressed);
  release(Qt::Key_Control, 37);
  EXPECT_FALSE(keys.bCtrlPressed);
}

}  // namespace
}  // namespace tarn
