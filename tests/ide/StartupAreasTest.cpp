#include "ide/StartupAreas.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

#include "ide/TestApp.h"

#include "window/RecordingWindow.h"

namespace tarn {
namespace {

class NoPrompt : public MessagePrompt {
 public:
  Answer Ask(Kind, const std::string&, Buttons) override { return Answer::Cancel; }
};

TEST(StartupAreasTest, AStartAssemblesAndTheCloseKeepsTheSettings) {
  EnsureTestApp();
  char tmpl[] = "/tmp/tarn_areas_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  const char* oldData = getenv("XDG_DATA_HOME");
  const std::string keepConfig = oldConfig ? oldConfig : "", keepData = oldData ? oldData : "";
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  {
    RecordingWindow window;
    StartupAreas areas(window, nullptr, std::make_unique<NoPrompt>());
    EXPECT_EQ(areas.store.filePath(), dir + "/config/tarn/settings.ini");
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    areas.buildBattlePage(layout);
    areas.buildOptionsButtons(layout);
    QMenu file, edit;
    areas.addFileMenuItems(&file);
    areas.addEditMenuItems(&edit);
    EXPECT_EQ(file.actions().size(), 7);  // five templates, a separator, Reopen
    areas.FormCreate({});
    window.setMainSource("MAIN.ASM", {" org $8000", " ld a,1"});
    areas.AssBTNClick();
    EXPECT_TRUE(areas.assembly().LastAssemblyResult());
    areas.btnClearAllRegistrySettings->click();  // cancelled at the first question
    EXPECT_TRUE(window.model().bSaveSettings);
    EXPECT_TRUE(areas.FormClose());
    areas.FormDestroy();
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/config/tarn/settings.ini"));
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldData)
    setenv("XDG_DATA_HOME", keepData.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarn
