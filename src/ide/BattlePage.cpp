/*
 * Fills the event memo with the bot files found and makes random game codes. Entering the page
 * logs "Enter" and then the files in sorted order; a missing folder leaves just "Enter".
 */
#include "ide/BattlePage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "assembler/CommonServices.h"
#include "window/WindowModel.h"

namespace tarn {

std::string BattlePage::BattleFolder() const {
  return ExeRelativePath(model_.eBattleFolder);
}

void BattlePage::tsBattleEnter() {
  BattleEvent("Enter");
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> found;
  fs::recursive_directory_iterator it(BattleFolder(), fs::directory_options::skip_permission_denied,
                                      ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    // A separate error code, so that one unreadable file is skipped without ending the walk.
    std::error_code fileEc;
    if (p.extension() == ".tz8" && it->is_regular_file(fileEc)) found.push_back(p.string());
  }
  std::sort(found.begin(), found.end());
  for (const std::string& f : found) BattleEvent(f);
}

void BattlePage::btnBattleRandomizeClick() {
  // Eight digits and the terminator: 48879 becomes "0000BEEF".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Random()));
  model_.eGameCode = text;
}

void BattlePage::Button1Click() {
  if (model_.cbBattleRandCode) btnBattleRandomizeClick();
}

}  // namespace tarn
