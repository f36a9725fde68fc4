#pragma once
// What the memory window does besides showing its hex panel: keyboard
// navigation with hexadecimal address entry, and the provider that reads the
// bytes and their write ages from the memory image. No Qt here.
#include <cstdint>

#include "ide/QelHexPanelModel.h"

namespace tarn {

class MemoryImage;

// Where a memory window's bytes come from; the owner keeps them alive.
struct MemorySource {
  const MemoryImage* Memory = nullptr;
  const uint64_t* TotalTStates = nullptr;
  // "Memory Display Uses Raw Virtual Addresses": addresses are cell indices.
  bool bRawVirtualAddresses = false;
  // The window's fade time scale (sbPhosphorPersistence, 1..65535), read by
  // the main window's provider.
  const int* PhosphorPersistence = nullptr;
  // The window's box for raw addresses, read at every lookup when given.
  const bool* RawVirtualAddresses = nullptr;
};

// The cell that shows Addr: a raw cell index below RawCells (cell 0 at and
// above it) with raw addresses, else through the live paging for 16-bit
// addresses and the assembler's mapping above; the discard cell past the
// image.
uint32_t MemorySourceCell(const MemorySource& s, uint32_t Addr, uint32_t RawCells);

// Fills Length entries from Addr on: the byte of each cell and its age in
// units of 32,768 T-states since it was last written (255 when older).
void MemoryFormDataProvider(const MemorySource& Source, uint32_t Addr, uint32_t Length,
                            QelHexPanelModel::Data* pResults);

class MemoryFormModel {
 public:
  explicit MemoryFormModel(QelHexPanelModel& panel);

  MemorySource Source;

  void ChangeAddress(int32_t Delta);
  void SetStartAndDataBytesPerLine(uint32_t NewBase, uint32_t NewDataBPL, bool bShowAddr,
                                   bool bShowText);
  // The form's key-down.
  void KeyDown(WidgetKey Key, int hexDigit);
  uint32_t HexEntryAddr() const { return HexEntryAddr_; }

 private:
  QelHexPanelModel& panel_;
  uint32_t HexEntryAddr_ = 0;
};

}  // namespace tarn
