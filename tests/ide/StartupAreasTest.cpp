/*
 * Takes the assembled start-up object through one whole session: build the pages and menus,
 * create, assemble, press the clear button, close and destroy. The settings and data folders are
 * pointed at a temporary folder through the environment before StartupAreas is made, since its
 * store has its path from the start. Assembly results reach the editor through the EditorOf
 * callback, which maps a source index to its editor.
 */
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

#include "editor/qt/QelEditor.h"
#include "memory/MemoryImage.h"
#include "window/RecordingWindow.h"

namespace tarn {
namespace {

// Cancels each question, so the clear button stops at its first warning and the settings survive.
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
  // The values are copied because a later setenv may invalidate what getenv returned. The old
  // pointers are afterwards only compared with null, to tell an unset variable from an empty one.
  const std::string keepConfig = oldConfig ? oldConfig : "", keepData = oldData ? oldData : "";
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  {
    // The inner scope ends the window and areas before the environment is restored and the folder
    // deleted.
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
    // The assembly's margin texts and cell links land on the editor's lines.
    TQelEditor editor;
    editor.LoadText(" org $8000\n ld a,1\n");
    editor.Doc.LineRec(2).UserMsg = "stale";
    editor.Doc.LineRec(1).UserMsg = "stale";
    areas.EditorOf = [&](int s) { return s == 0 ? &editor : nullptr; };
    window.model().cbShowAssemblyData = true;
    window.setMainSource("MAIN.ASM", {" org $8000", " ld a,1"});
    window.sources().SourceFiles[0].bHasEditor = true;
    areas.AssBTNClick();
    EXPECT_TRUE(areas.assembly().LastAssemblyResult());
    EXPECT_EQ(editor.Doc.LineRec(1).UserMsg, "");
    EXPECT_NE(editor.Doc.LineRec(2).UserMsg.find("8000 3E 01"), std::string::npos)
        << editor.Doc.LineRec(2).UserMsg;
    ASSERT_NE(editor.Doc.LineRec(2).User, nullptr);
    // The line's User pointer leads to the memory cell of its first byte, 0x3E, the opcode of ld
    // a,n.
    EXPECT_EQ(static_cast<TMemCell*>(editor.Doc.LineRec(2).User)->Value, 0x3E);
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
