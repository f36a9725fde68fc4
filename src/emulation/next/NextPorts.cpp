/*
 * Routes Z80 port reads and writes to devices through a table of device bits, and turns paging
 * writes into the PageTable offsets that memory accesses add to an address. The paging writes
 * update a latch, then NextSlotPage, then PageTable, and the screen offset follows slot 2.
 * NextSlotPage is the lasting record of the normal mapping; the all-RAM mode writes PageTable
 * directly and leaves that record for a later refresh. PagingEnabled guards the three paging
 * ports.
 */
#include "emulation/next/NextPorts.h"

#include "emulation/core/CoreMessages.h"
#include "emulation/core/DataBPEngine.h"
#include "emulation/spectrum/SpectrumModel.h"
#include "memory/Z80Registers.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint8_t kLockBit = 0x20;
constexpr const char* kMsgPageBreakpoint = " page register breakpoint!";
constexpr uint32_t kSlotCells = 0x2000;
// Bank 5 (page 10) to bank 7 (page 14).
constexpr uint32_t kShadowScreenCells = 4 * kSlotCells;

// A device answers when the port and Value agree in the bits set in Mask. With mask 0xC003, 0x7FFD
// needs only bit 15 clear, 14 set, 1 clear and 0 set, so 0x5FFD reaches it too. An entry's index
// is its bit number in NextDevice, so the two orders must match.
struct PortDecode {
  uint16_t Value;
  uint16_t Mask;
};

// In decode-bit order.
constexpr std::array<PortDecode, 25> kPortDecodes{{
    {0x0000, 0x0001}, {0x103B, 0xFFFF}, {0x113B, 0xFFFF}, {0x123B, 0xFFFF}, {0x133B, 0xFFFF},
    {0x143B, 0xFFFF}, {0xBFFD, 0xC003}, {0x243B, 0xFFFF}, {0x253B, 0xFFFF}, {0x303B, 0xFFFF},
    {0x0053, 0x00FF}, {0x0057, 0x00FF}, {0x005B, 0x00FF}, {0x1FFD, 0xF003}, {0x7FFD, 0xC003},
    {0xDFFD, 0xF003}, {0xFADF, 0x0120}, {0xFBDF, 0x0520}, {0xFFDF, 0x0120}, {0xFFFD, 0xC003},
    {0x000B, 0x00FF}, {0x006B, 0x00FF}, {0x001F, 0x00E0}, {0x00DF, 0x003F}, {0x00FF, 0x00FF},
}};

// Pages of slots 0..7 in each all-RAM configuration.
constexpr std::array<std::array<uint8_t, 8>, 4> kAllRamPages{{
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 9, 10, 11, 12, 13, 14, 15},
    {8, 9, 10, 11, 12, 13, 6, 7},
    {8, 9, 14, 15, 12, 13, 6, 7},
}};

constexpr uint32_t kDevZeroOnRead =
    kDevLayer2 | kDevAyData | kDevAySelect | kDevDma0B | kDevDma6B | kDevDfFamily | kDevFF;

}  // namespace

NextPorts::NextPorts(MemoryImage& memory, Z80Registers& registers, WindowServices& window,
                     SpectrumModel& model)
    : memory_(memory),
      regs_(registers),
      window_(window),
      model_(model),
      portMap_(std::make_unique<uint32_t[]>(kNextPortCount)) {
  Next_BuildPortMap();
}

// Bits are ORed in because masks overlap: port 0xDFFD, for one, carries both kDevDFFD and
// kDevAySelect.
void NextPorts::Next_AddPortDecode(uint16_t value, uint16_t mask, uint32_t bit) {
  for (uint32_t p = 0; p < kNextPortCount; ++p)
    if ((p & mask) == (value & mask)) portMap_[p] |= bit;
}

void NextPorts::Next_BuildPortMap() {
  std::fill_n(portMap_.get(), kNextPortCount, 0u);
  for (uint32_t bit = 0; bit < kPortDecodes.size(); ++bit)
    Next_AddPortDecode(kPortDecodes[bit].Value, kPortDecodes[bit].Mask, 1u << bit);
}

uint32_t NextPorts::Next_SlotBase(uint32_t slot) const {
  const uint8_t page = NextSlotPage[slot];
  // Both ROM slots share one base with nothing subtracted: slot 1 addresses start at 0x2000 and so
  // reach the ROM's second 8 KB by themselves.
  if (slot < 2 && page >= kNextRomPage) return NextRomBase;
  // The slot's base is subtracted so that base + address lands in the page;
  // the unsigned wrap is intended. Unset pages hold the discard cell.
  return memory_.BankBase[page] - slot * kSlotCells;
}

void NextPorts::Next_RefreshSlots() {
  for (uint32_t n = 0; n < 8; ++n) memory_.PageTable[n] = Next_SlotBase(n);
  screenFollows();
}

// The ULA reads the screen through slot 2's mapping (the capture and the
// floating bus add this offset to the screen address).
void NextPorts::screenFollows() {
  memory_.ScreenBankOffset = memory_.PageTable[2] + ShadowScreenOffset;
}

void NextPorts::Next_RefreshPaging() {
  // Must be set before the refresh, since Next_SlotBase returns it for the ROM slots.
  NextRomBase = (Port1FFDLatch & 0x04) ? kNextRomBase1 : kNextRomBase0;
  Next_RefreshSlots();
}

void NextPorts::Next_SetSlot(uint32_t slot, uint8_t page) {
  NextSlotPage[slot & 7] = page;
  memory_.PageTable[slot & 7] = Next_SlotBase(slot & 7);
  screenFollows();
}

// Changes only the page record; the caller has to recompute PageTable for slots 0 and 1.
void NextPorts::romSlotsBack() {
  NextSlotPage[0] = kNextRomPage;
  NextSlotPage[1] = kNextRomPage;
}

// A 16 KB bank is two consecutive 8 KB pages. With 1 in the 0xDFFD latch and 3 in the 0x7FFD latch
// the bank is 8 + 3 = 11, giving pages 22 and 23.
void NextPorts::topBank(uint32_t bank) {
  // Groups the ULA fetched before the change keep the old bytes.
  model_.Capture.Spectrum_CaptureScreenToNow();
  NextSlotPage[6] = static_cast<uint8_t>(2 * bank);
  NextSlotPage[7] = static_cast<uint8_t>(2 * bank + 1);
  memory_.PageTable[6] = Next_SlotBase(6);
  memory_.PageTable[7] = Next_SlotBase(7);
}

void NextPorts::Next_Write7FFD(uint8_t value) {
  if (!memory_.PagingEnabled) return;
  Port7FFDLatch = value;
  model_.Shared.Last7FFD = value;
  romSlotsBack();
  topBank((value & 7u) | ((PortDFFDLatch & 15u) << 3));
  // Set ahead of the refresh, which adds it into the screen offset.
  ShadowScreenOffset = (value & 0x08) ? kShadowScreenCells : 0;
  Next_RefreshPaging();
  // Locking comes last, so the write that locks still takes effect. Later paging port writes are
  // ignored until bit 7 of NextREG 8 is written as 1.
  if (value & kLockBit) memory_.PagingEnabled = 0;
}

void NextPorts::Next_WriteDFFD(uint8_t value) {
  if (!memory_.PagingEnabled) return;
  PortDFFDLatch = value;
  romSlotsBack();
  topBank((Port7FFDLatch & 7u) | ((value & 15u) << 3));
  memory_.PageTable[0] = Next_SlotBase(0);
  memory_.PageTable[1] = Next_SlotBase(1);
}

void NextPorts::Next_Write1FFD(uint8_t value) {
  if (!memory_.PagingEnabled) return;
  Port1FFDLatch = value;
  model_.Shared.Last1FFD = value;
  romSlotsBack();
  AllRamMode = value & 1;
  // Bits 1 and 2 choose the configuration: value 0x05 gives (5 >> 1) & 3 = 2, so slots 0 to 5 show
  // pages 8 to 13 and slots 6 and 7 show pages 6 and 7.
  if (AllRamMode) {
    AllRamConfig = (value >> 1) & 3;
    const auto& pages = kAllRamPages[AllRamConfig];
    for (uint32_t n = 0; n < 8; ++n)
      memory_.PageTable[n] = memory_.BankBase[pages[n]] - n * kSlotCells;
    screenFollows();
    return;
  }
  Next_RefreshPaging();
}

// Runs before the paging write is carried out, while PageTable still maps the writing instruction
// at PCStart. A hit requests a stop but does not cancel the write.
void NextPorts::pageRegisterBreakpoint(uint16_t port, uint8_t value) {
  if (!PageActive || !Breakpoints) return;
  Breakpoints->Context.ADDR = port;
  Breakpoints->Context.DATA = value;
  if (!Breakpoints->DataBP_Evaluate(kDataBPPage)) return;
  if (Stop)
    Stop();
  else
    window_.EmulatorStop();
  // The instruction doing the write began at PCStart.
  const TMemCell& cell = memory_.MemCells[memory_.PageTable[regs_.PCStart >> 13] + regs_.PCStart];
  coreMarkDataBreakpointLine(cell, window_);
  window_.EmulationMsg(coreSourcePrefix(cell, window_) + kMsgPageBreakpoint);
}

void NextPorts::Next_PortOut(uint16_t port, uint8_t value) {
  const uint32_t d = portMap_[port];
  if (!d) return;
  if (d & kDevUla) model_.Ports.Spectrum_PortOut(port, value);
  if (d & kDevSpriteSlot) Video.Next_SpriteSlotSelect(value);
  if (d & kDevPalette) Video.Next_PaletteWrite(value);
  if (d & kDevPattern) Video.Next_PatternWrite(value);
  if (d & kDevSpriteAttr) Video.Next_SpriteAttrWrite(value);
  if (d & kDevUartTx) Uart.Next_UartTransmit(value);
  if (d & (kDev1FFD | kDev7FFD | kDevDFFD)) {
    pageRegisterBreakpoint(port, value);
    if (d & kDev7FFD) Next_Write7FFD(value);
    if (d & kDev1FFD) Next_Write1FFD(value);
    if (d & kDevDFFD) Next_WriteDFFD(value);
  }
  if (d & kDevRegSelect)
    NextRegSelected = value;
  else if (d & kDevRegData)
    Next_NextRegWrite(value);
}

// A clear bit in the port's high byte selects a key row, and several selected rows are ANDed
// together: 0xFEFE reads row 0 alone. Bits 5 and 7 read as 1, and bit 6 carries the tape signal.
uint8_t NextPorts::keyboard(uint16_t port) const {
  uint8_t v = 0xFF;
  const auto& rows = model_.Stim.KeyRows;
  for (uint32_t r = 0; r < rows.size(); ++r)
    if (!(port & (0x100u << r))) v &= rows[r];
  v = static_cast<uint8_t>((v & 0x1F) | 0xA0);
  if (model_.Ports.Tape && model_.Ports.Tape->Tape_EarBit()) v |= 0x40;
  return v;
}

uint8_t NextPorts::Next_PortRead(uint16_t port) {
  uint8_t v = model_.Ports.floatingBus();
  const uint32_t d = portMap_[port];
  if (!d) return v;
  if (d & kDevUla) v = keyboard(port);
  if (d & (kDevI2cClock | kDevI2cData)) v = 0;
  if (d & kDevSpriteSlot) v = Video.Next_ReadCollision();
  if (d & kDevUartTx) v = Uart.Next_UartStatus();
  if (d & kDevUartRx) v = Uart.Next_UartData();
  if (d & kDevDFFD) v = 0;
  if (d & kDevZeroOnRead) v = 0;
  if (d & kDevRegData) v = Next_NextRegRead();
  // Tests run in order and later ones win. Port 0xFADF also matches kDevDfFamily, so the zero set
  // above is replaced here. Port 0xFBDF matches both the X and Y masks, so X has to be tried
  // first.
  if (d & kDevMouseButtons)
    v = model_.Ports.KempstonMouseButtons;
  else if (d & kDevMouseX)
    v = static_cast<uint8_t>(model_.Ports.KempstonMouseX);
  else if (d & kDevMouseY)
    v = static_cast<uint8_t>(model_.Ports.KempstonMouseY);
  // Last because port 0x1F also fits the mouse button mask.
  if (d & kDevKempston) v = 0xFF;
  return v;
}

}  // namespace tarn
