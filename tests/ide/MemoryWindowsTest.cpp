// The memory windows of a source: slots reused by position, hide-on-edit
// windows, and placements read at start and written at close and reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "ide/MemoryWindows.h"
#include "ide/SettingsSchema.h"
#include "platform/SettingsStore.h"

namespace tarn {
namespace {

TEST(MemoryWindowsTest, SlotsFollowTheListAndPlacementsPersist) {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  QTemporaryDir dir;
  platform::SettingsStore store(dir.filePath("settings.ini").toStdString());
  // Only two of slot 1's four values are stored. Its top and height, and all of slot 0, have to
  // fall back to the defaults 0, 0, 200, 100.
  store.RegWriteInt(kSettingsBase, kSettingsSection, "ExtraFormLeft1", kSettingsUser, 40);
  store.RegWriteInt(kSettingsBase, kSettingsSection, "ExtraFormWidth1", kSettingsUser, 333);

  MemoryFormList list;
  MemoryWindows windows(list, nullptr);
  windows.InitExtraFormsHandling(store);
  EXPECT_EQ(windows.place(0), QRect(0, 0, 200, 100));
  EXPECT_EQ(windows.place(1), QRect(40, 0, 333, 100));

  list.AddMemoryFormToList(0x8000, 16, false, true, true, "one");
  // The third argument is the one that hides a window while the source is edited; "one" and
  // "three" pass false and stay on screen.
  list.AddMemoryFormToList(0x9000, 8, true, true, true, "two");
  list.AddMemoryFormToList(0xA000, 16, false, true, true, "three");
  windows.UpdateExtraFormsList();
  ASSERT_NE(windows.form(2), nullptr);
  EXPECT_EQ(windows.form(1)->geometry(), QRect(40, 0, 333, 100));
  // No page change has been reported yet, so the windows start out as if the source page were
  // active.
  EXPECT_TRUE(windows.form(0)->isVisible());
  EXPECT_FALSE(windows.form(1)->isVisible());  // hidden while editing
  windows.tsSourceExit();
  EXPECT_TRUE(windows.form(1)->isVisible());
  windows.tsSourceEnter();
  EXPECT_FALSE(windows.form(1)->isVisible());
  EXPECT_TRUE(windows.form(0)->isVisible());

  // The first statement removed: slots keep their windows by position.
  MemoryForm* first = windows.form(0);
  list.ClearExtraFormsList();
  list.AddMemoryFormToList(0x9000, 8, true, true, true, "two");
  list.AddMemoryFormToList(0xA000, 16, false, true, true, "three");
  windows.UpdateExtraFormsList();
  // The same pointer shows that the window was reused and not rebuilt, while its title shows that
  // it took over the new first statement. With two statements left, slot 2 has no form to return.
  EXPECT_EQ(windows.form(0), first);
  EXPECT_EQ(windows.form(0)->windowTitle(), "two");
  EXPECT_EQ(windows.form(1)->windowTitle(), "three");
  EXPECT_EQ(windows.form(2), nullptr);

  windows.form(0)->setGeometry(QRect(10, 20, 300, 150));
  windows.CloseExtraFormsHandling(store);
  // A second store on the same path reads what reached the file, not what the first store may hold
  // in memory.
  platform::SettingsStore again(store.filePath());
  EXPECT_EQ(again.RegReadInt(kSettingsBase, kSettingsSection, "ExtraFormTop0", kSettingsUser, 0),
            20);
  EXPECT_EQ(again.RegReadInt(kSettingsBase, kSettingsSection, "ExtraFormWidth0", kSettingsUser, 0),
            300);

  // The reset moves the open windows at once and also overwrites the stored values:
  // ExtraFormWidth1 began as 333 and reads 200 afterwards, without another close.
  windows.ResetExtraFormsPositions(store);
  EXPECT_EQ(windows.form(0)->geometry(), QRect(0, 0, 200, 100));
  EXPECT_EQ(store.RegReadInt(kSettingsBase, kSettingsSection, "ExtraFormWidth1", kSettingsUser, 0),
            200);
}

TEST(MemoryWindowsTest, CodeWindowPanelsScrollBaseAndColours) {
  QelHexPanelModel lhs, rhs;
  CodeWindowPanels panels(lhs, rhs);
  EXPECT_EQ(lhs.ColDataFore(), 0x80A0FFu);
  // The scroll position counts rows, and a row holds 16 bytes here: 100 * 16 = 1600 = 640h.
  panels.sbCodeWindowChange(0, 100);
  EXPECT_EQ(lhs.DataStartAddr(), 0x640u);
  panels.HexPanelSetBaseAddr(1, 0x8000);
  panels.HexPanelSetBaseAddr(2, 0x1234);  // no such panel
  EXPECT_EQ(rhs.DataStartAddr(), 0x8000u);
  EXPECT_EQ(lhs.DataStartAddr(), 0x640u);
  // Of these two indices only 19 reaches the data text colour; setting 22 must leave it alone, as
  // the last check shows.
  SetMemoryPanelColour(lhs, 19, 0x123456);
  SetMemoryPanelColour(lhs, 22, 0x654321);
  EXPECT_EQ(lhs.ColDataFore(), 0x123456u);
}

}  // namespace
}  // namespace tarn
