#pragma once
// A main window for the tests of the panels it owns. The panels' widget
// headers clash with the editor's, so these tests reach the emulator front
// end (which holds editors) only through the two functions below, and keep
// their own fixture apart from the one that sees the source tabs.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ide/Dialogs.h"
#include "ide/MainWindow.h"
#include "window/WindowModel.h"

namespace tarn {

class EmulationSession;
class RunControl;

EmulationSession& PanelsRigSession(MainWindow& Window);
RunControl& PanelsRigRun(MainWindow& Window);

class PanelsWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_ide";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("tarn_panels_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    window = std::make_unique<MainWindow>(std::make_unique<ScriptedDialogs>());
    window->model().eRomFolder = dir.string();
  }
  void TearDown() override {
    window.reset();
    std::filesystem::remove_all(dir);
  }
  // Selects a machine list item as the machine combo does.
  void select(int Item);
  // Assembles Source as the window's main source.
  void assemble(const std::string& Source);
  void step();
  EmulationSession& session() { return PanelsRigSession(*window); }

  std::filesystem::path dir;
  std::unique_ptr<MainWindow> window;
};

}  // namespace tarn
