#pragma once
// The "Battle" page: the settings of a tank-battle game whose bots are
// built for the Battle machine, its event memo, the list of bot binaries
// (*.tz8) in the competitors' folder, and the random game code. The game
// itself is not part of the program.
#include <random>
#include <string>

#include "window/Memo.h"

namespace tarn {

struct WindowModel;

class BattlePage {
 public:
  explicit BattlePage(WindowModel& Model) : model_(Model) { mEvents.add("Events... "); }

  Memo mEvents{"mEvents"};
  std::mt19937 Random{std::random_device{}()};

  void BattleEvent(const std::string& Text) { mEvents.add(Text); }
  // The page was entered: "Enter", then every bot binary under the folder.
  void tsBattleEnter();
  void btnBattleRandomizeClick();
  // "Play": only a new game code when "Randomize" is ticked.
  void Button1Click();

  // The folder of eBattleFolder, relative to the program's folder.
  std::string BattleFolder() const;

 private:
  WindowModel& model_;
};

}  // namespace tarn
