#pragma once
// The File menu's new-source templates: each starts a new, unnamed main
// source holding a skeleton program that assembles as it stands and writes
// its snapshot and tape (or, for the Battle machine, its bot binary).
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarn {

class WindowServices;

struct SourceTemplate {
  const char* caption;           // the menu item's
  const char* memo;              // the template memo's name
  const std::string& (*text)();  // lines ended by "\n"
};

std::span<const SourceTemplate> SourceTemplates();
const SourceTemplate* FindSourceTemplate(const std::string& Memo);
std::vector<std::string> TemplateLines(const SourceTemplate& T);

// The five handlers' common work.
class SourceTemplatesArea {
 public:
  explicit SourceTemplatesArea(WindowServices& Window) : window_(Window) {}

  std::function<void()> EmulatorStop;
  // False when the user cancelled the save question.
  std::function<bool()> TarnCheckSave;
  // Shows the source page (the Space Invaders item does first).
  std::function<void()> ShowSourcePage;
  // Frees every source tab but record 0 and clears editor 0.
  std::function<void()> TarnClearSources;
  std::function<void(const std::string&)> SetCaption;
  // Editor 0 takes the lines as an unnamed, unmodified document.
  std::function<void(const std::vector<std::string>&)> LoadEditor0;

  // False when nothing changed (cancelled, or an unknown memo).
  bool NewFromTemplate(const std::string& Memo);

 private:
  WindowServices& window_;
};

}  // namespace tarn
