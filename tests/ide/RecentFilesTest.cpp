/*
 * Adds paths to a recent list and checks that the reopen menu is rebuilt with the newest entry
 * first, numbered from 1, and disabled while empty. Triggering an entry hands its full path to
 * OnOpen.
 */
#include "ide/RecentFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "ide/TestApp.h"

namespace tarn {
namespace {

TEST(RecentFilesTest, TheReopenMenuMirrorsTheListAndOpensTheChosenFile) {
  EnsureTestApp();
  char tmpl[] = "/tmp/tarn_recent_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  QMenu reopen;
  RecentFiles recent(nullptr, &reopen, dir);
  recent.UpdateParentMenu();
  EXPECT_TRUE(reopen.actions().isEmpty());
  EXPECT_FALSE(reopen.isEnabled());
  recent.UpdateList("/src/a.asm");
  recent.UpdateList("b.asm");  // a name without a folder is the data folder's
  ASSERT_EQ(reopen.actions().size(), 2);
  EXPECT_EQ(reopen.actions()[0]->text().toStdString(), "&1 b.asm");
  EXPECT_EQ(reopen.actions()[1]->text().toStdString(), "&2 /src/a.asm");
  std::string opened;
  recent.OnOpen = [&](const std::string& f) { opened = f; };
  reopen.actions()[1]->trigger();
  EXPECT_EQ(opened, "/src/a.asm");
  // The menu shows the bare name, but OnOpen receives it joined to the folder given at
  // construction, so the shown text can't serve as the path.
  reopen.actions()[0]->trigger();
  EXPECT_EQ(opened, dir + "/b.asm");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarn
