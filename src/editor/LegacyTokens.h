#pragma once
// Word tables of the legacy tokenised block files.
#include <string_view>

namespace tarn {

// Word Index (0..255) of the table of Processor ("68K", "Z80", "COLDFIRE",
// "H8", "PIC", "R3000"; any other name: the AVR table); empty for an entry
// the table does not have.
std::string_view LegacyTokenWord(std::string_view Processor, int Index);

}  // namespace tarn
