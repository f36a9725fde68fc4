// The agent download and sending the assembled code blocks.
#include "link/TorvexLink.h"

namespace tarn {

void TorvexLink::Torvex_SendBootImage(uint32_t address) {
  (void)address;
}
bool TorvexLink::Torvex_BootTick() {
  return false;
}
void TorvexLink::Torvex_ClearBlocks() {}
void TorvexLink::Torvex_AddBlock(uint32_t Address, uint32_t Length, uint32_t Entry) {
  (void)Address;
  (void)Length;
  (void)Entry;
}
void TorvexLink::Torvex_SendNextBlock() {}

}  // namespace tarn
