/*
 * Translates displayed addresses into image cells, reads their bytes with write ages, and moves
 * the panel's start address in answer to keys. The panel asks for bytes through its DataProvider,
 * which the constructor points at this model's Source. Key handling keeps a part-typed hexadecimal
 * address between calls.
 */
#include "ide/MemoryFormModel.h"

#include "memory/MemoryImage.h"

namespace tarn {

uint32_t MemorySourceCell(const MemorySource& s, uint32_t Addr, uint32_t RawCells) {
  uint32_t cell;
  // Either switch selects raw addressing; the pointed-to one is read at each lookup, so a change
  // shows at the next fetch.
  if (s.bRawVirtualAddresses || (s.RawVirtualAddresses && *s.RawVirtualAddresses))
    cell = Addr < RawCells ? Addr : 0;
  else if (Addr < 0x10000)
    cell = s.Memory->Z80AddressToCell(Addr);
  else
    cell = s.Memory->MapAddressToCell(Addr);
  return cell < kMemCellCount ? cell : DiscardCell;
}

namespace {

uint32_t cellOf(const MemorySource& s, uint32_t Addr) {
  // Raw indices from 0x236000 up show cell 0 here; the provider in MemoryWindows.cpp has its limit
  // at 0x237000.
  return MemorySourceCell(s, Addr, 0x236000);
}

}  // namespace

void MemoryFormDataProvider(const MemorySource& Source, uint32_t Addr, uint32_t Length,
                            QelHexPanelModel::Data* pResults) {
  // Without a source the result buffer is left untouched.
  if (!Source.Memory || !Source.TotalTStates) return;
  const TMemCell* cells = Source.Memory->MemCells.get();
  const int64_t now = static_cast<int64_t>(*Source.TotalTStates);
  uint32_t cell = cellOf(Source, Addr);
  for (uint32_t i = 0; i < Length; ++i) {
    // Neighbouring pages may map to distant cells, so the lookup is repeated at a page start. A
    // run of 4 from 0x3FFE looks up again at i = 2, address 0x4000.
    if (i > 0 && (Addr & 0x1FFF) == 0) cell = cellOf(Source, Addr);
    // Cells run on inside one 8 KB page; a run past the image stays on the
    // discard cell.
    if (cell >= kMemCellCount) cell = DiscardCell;
    const TMemCell& c = cells[cell];
    const int64_t age = (now - static_cast<int64_t>(c.LastWriteTime)) / 32768;
    pResults[i].Raw = c.Value;
    // 100,000 T-states since the write give age 3; from 8,388,608 on the age is held at 255 so
    // that it fits the byte.
    pResults[i].Age = age < 256 ? static_cast<uint8_t>(age) : 255;
    ++cell;
    ++Addr;
  }
}

MemoryFormModel::MemoryFormModel(QelHexPanelModel& panel) : panel_(panel) {
  // The lambda captures this, so the model has to stay alive and in place while the panel can
  // fetch. Source is read at each fetch and may be assigned later.
  panel_.DataProvider = [this](uint32_t Addr, uint32_t Length, QelHexPanelModel::Data* out) {
    MemoryFormDataProvider(Source, Addr, Length, out);
  };
}

void MemoryFormModel::ChangeAddress(int32_t Delta) {
  // A negative Delta works through unsigned wrap-around: 0x100 with -16 gives 0xF0, and stepping
  // left from 0 passes 0xFFFFFFFF.
  panel_.setDataStartAddr(panel_.DataStartAddr() + static_cast<uint32_t>(Delta));
}

void MemoryFormModel::SetStartAndDataBytesPerLine(uint32_t NewBase, uint32_t NewDataBPL,
                                                  bool bShowAddr, bool bShowText) {
  panel_.setDataStartAddr(NewBase);
  panel_.setDataBytesPerLine(NewDataBPL);
  panel_.setbShowAddr(bShowAddr);
  panel_.setbShowText(bShowText);
}

void MemoryFormModel::KeyDown(WidgetKey Key, int hexDigit) {
  const int32_t row = static_cast<int32_t>(panel_.DataBytesPerLine());
  switch (Key) {
    case WidgetKey::Right:
      return ChangeAddress(1);
    case WidgetKey::Left:
      return ChangeAddress(-1);
    case WidgetKey::Down:
      return ChangeAddress(row);
    case WidgetKey::Up:
      return ChangeAddress(-row);
    case WidgetKey::PageUp:
      return ChangeAddress(-8 * row);
    case WidgetKey::PageDown:
      return ChangeAddress(8 * row);
    // Enter without typed digits goes to address 0, as the entry is then 0.
    case WidgetKey::Enter: {
      const uint32_t addr = HexEntryAddr_;
      HexEntryAddr_ = 0;
      return panel_.setDataStartAddr(addr);
    }
    default:
      break;
  }
  // Typing 1, F, 0, 0 builds 0x1F00, and a ninth digit pushes the first out of the 32 bits. The
  // movement keys have returned above and leave a part-typed address intact; other keys clear it.
  if (hexDigit >= 0 && hexDigit < 16)
    HexEntryAddr_ = HexEntryAddr_ * 16 + static_cast<uint32_t>(hexDigit);
  else
    HexEntryAddr_ = 0;
}

}  // namespace tarn
