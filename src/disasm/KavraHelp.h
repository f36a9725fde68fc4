#pragma once
// The command reference that the Kavra help window shows in its memo.
#include <string>
#include <vector>

namespace tarn {

const std::vector<std::string>& KavraHelpLines();

}  // namespace tarn
