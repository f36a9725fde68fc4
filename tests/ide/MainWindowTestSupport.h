/*
 * Builds a real MainWindow around each test of a derived fixture and takes it down again. SetUp
 * makes sure a QApplication exists before any widget, empties the test's folder and gives the
 * window its scripted dialogs; TearDown destroys the window first and the folder after it. In
 * between, a test writes sources into the folder and looks at the results through the tab helpers,
 * which all need the window that SetUp made.
 */
#pragma once
// What the main-window tests share: the application, a fresh folder of
// source files per test and a window whose prompts answer from a script.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ide/Dialogs.h"
#include "ide/MainWindow.h"
#include "ide/SourceTabs.h"
#include "ide/SourceTabsEditor.h"

namespace tarn {

inline void MainWindowTestApp() {
  static int argc = 1;
  static char name[] = "test_ide";
  static char* argv[] = {name, nullptr};
  // QApplication keeps a reference to argc, so argc and argv are static. The object is never
  // deleted, and later tests in the same process find it through instance().
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowTestApp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / ("tarn_mw_" + std::to_string(::getpid()) + "_" +
                                                    info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto d = std::make_unique<ScriptedDialogs>();
    // Taken before the move empties d, so that a test can still script answers after ownership has
    // passed on.
    dialogs = d.get();
    window = std::make_unique<MainWindow>(std::move(d));
  }
  void TearDown() override {
    window.reset();
    std::filesystem::remove_all(dir);
  }

  std::string write(const std::string& relative, const std::string& text) {
    const auto p = dir / relative;
    // relative may name subfolders. The temporary stream below closes at the end of its statement,
    // so the file is complete before its path is returned.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  SourceTabs& tabs() { return *window->sourceTabs; }
  SourceEditor& editor(int i) { return *tabs().editor(i); }
  // Types a line at the top of a tab's source, as the user would.
  void edit(int i, const std::string& text) {
    editor(i).View.SetLineText(1, text);
    editor(i).Doc.EditChangedF = true;
  }
  int tabCount() { return tabs().pcTarn->count(); }
  std::string caption(int i) { return tabs().pcTarn->tabText(i).toStdString(); }

  std::filesystem::path dir;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<MainWindow> window;
};

}  // namespace tarn
