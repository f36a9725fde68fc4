/*
 * Keeps a set of floating memory windows in step with a list of entries, and feeds them and the
 * code page's panels with bytes, ages and source lines. Placements go from the settings store into
 * the slots, from there to a window at its creation, and back to the store from the window's
 * geometry. Placements therefore have to be read before the list is first applied. The windows
 * share one Source, read at each fetch, so a repaint is enough to show new memory contents.
 */
#include "ide/MemoryWindows.h"

#include "ide/QelHexPanel.h"
#include "ide/SettingsSchema.h"
#include "memory/MemoryImage.h"
#include "platform/SettingsStore.h"

namespace tarn {

namespace {

std::string key(const char* what, std::size_t i) {
  // Slot 3 gives "ExtraFormLeft3", the name used for both reading and writing.
  return what + std::to_string(i);
}

}  // namespace

namespace {

uint32_t windowCellOf(const MemorySource& s, uint32_t Addr) {
  return MemorySourceCell(s, Addr, 0x237000);
}

}  // namespace

void WindowMemoryDataProvider(const MemorySource& Source, uint32_t Addr, uint32_t Length,
                              QelHexPanelModel::Data* pResults) {
  if (!Source.Memory || !Source.TotalTStates) return;
  const TMemCell* cells = Source.Memory->MemCells.get();
  // The fallback of 2048 makes the unit 2048 * 16 = 32,768 T-states, the same as in
  // MemoryFormDataProvider.
  const int persistence = Source.PhosphorPersistence ? *Source.PhosphorPersistence : 2048;
  // Values below 1 count as 1, which keeps the division below from dividing by zero.
  const int64_t scale = int64_t{persistence < 1 ? 1 : persistence} * 16;
  const auto now = static_cast<int64_t>(*Source.TotalTStates);
  uint32_t cell = windowCellOf(Source, Addr);
  for (uint32_t i = 0; i < Length; ++i) {
    const TMemCell& c = cells[cell];
    const int64_t q = (now - static_cast<int64_t>(c.LastWriteTime)) / scale;
    pResults[i].Raw = c.Value;
    pResults[i].Age = q >= 256 ? 255 : static_cast<uint8_t>(q);
    // A run past the last cell stays on the discard cell.
    if (++cell >= kMemCellCount) cell = DiscardCell;
    // Comes after the step to the next cell, so that at a 4 KB boundary the fresh lookup replaces
    // it: going from 0x1FFF to 0x2000 maps 0x2000 anew.
    if ((++Addr & 0xFFF) == 0) cell = windowCellOf(Source, Addr);
  }
}

bool HexPanelSourceLine(const MemorySource& Source, const QelHexPanelModel& Panel, int& File,
                        int& Line) {
  if (!Source.Memory) return false;
  const TMemCell* cells = Source.Memory->MemCells.get();
  uint32_t cell = windowCellOf(Source, Panel.SelectedAddr());
  // In these two modes the cell is swapped for the one recorded as its last reader or writer, and
  // the source line is taken from there.
  if (Panel.ReaderDisplay() == TReaderDisplay::LastReader) cell = cells[cell].LastReader;
  if (Panel.ReaderDisplay() == TReaderDisplay::LastWriter) cell = cells[cell].LastWriter;
  // A reader or writer field may hold anything a machine stored there.
  if (cell == kNoAccessor || cell >= kMemCellCount) return false;
  File = cells[cell].SourceFile;
  Line = static_cast<int>(cells[cell].SourceLine);
  // A negative file number means no source line. File and Line have been overwritten by then, so
  // callers must go by the return value.
  return File >= 0;
}

void ShowHexPanelSourceLine(const MemorySource& Source, const QelHexPanelModel& Panel,
                            const std::function<void(int File, int Line)>& Show) {
  int file = -1, line = 0;
  if (Show && HexPanelSourceLine(Source, Panel, file, line)) Show(file, line);
}

void SetMemoryPanelColour(QelHexPanelModel& Panel, int Code, TColor Colour) {
  switch (Code) {
    case 16:
      Panel.setColAddrBack(Colour);
      break;
    case 17:
      Panel.setColAddrFore(Colour);
      break;
    case 18:
      Panel.setColDataBack(Colour);
      break;
    case 19:
      Panel.setColDataFore(Colour);
      break;
    case 20:
      Panel.setColNewDataBack(Colour);
      break;
    case 21:
      Panel.setColNewDataFore(Colour);
      break;
    default:
      break;
  }
}

CodeWindowPanels::CodeWindowPanels(QelHexPanelModel& Lhs, QelHexPanelModel& Rhs)
    : lhs_(Lhs), rhs_(Rhs) {
  // Gives both panels the same look; their start address and row width are left alone.
  for (QelHexPanelModel* p : {&lhs_, &rhs_}) {
    p->setAddrDigits(6);
    p->setbShowAddr(true);
    p->setbShowText(true);
    p->setColAddrFore(0x00FFFF);  // aqua on navy
    p->setColAddrBack(0x000080);
    p->setColDataFore(0x80A0FF);
    p->setColDataBack(0x000080);
    p->setColNewDataFore(0xFFFFFF);
    p->setColNewDataBack(0x000080);
  }
}

QelHexPanelModel* CodeWindowPanels::panel(int Panel) const {
  return Panel == 0 ? &lhs_ : Panel == 1 ? &rhs_ : nullptr;
}

void CodeWindowPanels::HexPanelSetBaseAddr(int Panel, uint32_t Address) {
  if (QelHexPanelModel* p = panel(Panel)) p->setDataStartAddr(Address);
}

void CodeWindowPanels::sbCodeWindowChange(int Panel, int Position) {
  // Row 10 at 16 bytes a line starts the panel at address 160; a negative position counts as row
  // 0.
  if (QelHexPanelModel* p = panel(Panel))
    p->setDataStartAddr(static_cast<uint32_t>(Position < 0 ? 0 : Position) * p->DataBytesPerLine());
}

MemoryWindows::MemoryWindows(const MemoryFormList& List, QWidget* Owner)
    : list_(List), owner_(Owner) {}

MemoryWindows::~MemoryWindows() {
  // The windows are also Qt children of owner_, so this has to run before the owner deletes its
  // children, or these pointers would dangle.
  for (Slot& s : slots_) delete s.Form;
}

void MemoryWindows::InitExtraFormsHandling(const platform::SettingsStore& Store) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    auto read = [&](const char* what, int def) {
      return static_cast<int>(
          Store.RegReadInt(kSettingsBase, kSettingsSection, key(what, i), kSettingsUser, def));
    };
    // Changes just the stored placement; a window already open does not move.
    slots_[i].Place = QRect(read("ExtraFormLeft", 0), read("ExtraFormTop", 0),
                            read("ExtraFormWidth", 200), read("ExtraFormHeight", 100));
  }
}

void MemoryWindows::UpdateExtraFormsList() {
  const auto& entries = list_.entries();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    // Slots past the end of the list lose their window but keep Place, so one reopened later
    // starts at the stored placement and not where it was last moved.
    if (i >= entries.size()) {
      delete s.Form;
      s.Form = nullptr;
      continue;
    }
    const MemoryFormEntry& e = entries[i];
    // Creation is the one time the placement is applied here, so a window the user has moved stays
    // put through later updates.
    if (!s.Form) {
      // A window of its own beside the main window, owned by it.
      s.Form = new MemoryForm(owner_);
      s.Form->setWindowFlag(Qt::Window);
      s.Form->setGeometry(s.Place);
      QelHexPanel* panel = s.Form->qelHC1();
      // Source and ShowALineInAnEditor are read at the double-click, so either may be set after
      // the window is made.
      panel->OnDblClick = [this, panel] {
        ShowHexPanelSourceLine(Source, panel->model(), ShowALineInAnEditor);
      };
    }
    // When the callback is unset or returns false, the panel keeps its present font.
    if (QFont f; EditorFont && EditorFont(f)) s.Form->qelHC1()->setFont(f);
    s.Form->setWindowTitle(QString::fromStdString(e.Name));
    // A hide-on-edit window is not opened here but waits for tsSourceExit. Other windows that were
    // closed come back at this point.
    if (!e.bHideOnEdit && !s.Form->isVisible()) s.Form->show();
    s.Form->model().Source = Source;
    // Replaces the provider that MemoryFormModel installed, so fetches use this object's Source
    // and the phosphor persistence. The lambda captures this, which must outlive the windows.
    s.Form->qelHC1()->model().DataProvider = [this](uint32_t Addr, uint32_t Length,
                                                    QelHexPanelModel::Data* Out) {
      WindowMemoryDataProvider(Source, Addr, Length, Out);
    };
    s.Form->SetStartAndDataBytesPerLine(e.Address, static_cast<uint32_t>(e.Width), e.bShowAddress,
                                        e.bShowText);
    s.Form->update();
  }
}

void MemoryWindows::UpdateMemoryWindowContents() {
  for (Slot& s : slots_)
    if (s.Form) s.Form->qelHC1()->update();
}

void MemoryWindows::SetMemoryPanelColours(int Code, TColor Colour) {
  // A window created later starts with MemoryForm's own colours, so the settings have to be
  // applied again after it opens.
  for (Slot& s : slots_)
    if (s.Form) SetMemoryPanelColour(s.Form->qelHC1()->model(), Code, Colour);
}

void MemoryWindows::tsSourceEnter() {
  const auto& entries = list_.entries();
  // The list may have changed since the slots were last matched to it, hence the test for a window
  // besides both bounds.
  for (std::size_t i = 0; i < entries.size() && i < slots_.size(); ++i)
    if (slots_[i].Form && entries[i].bHideOnEdit && slots_[i].Form->isVisible())
      slots_[i].Form->hide();
}

void MemoryWindows::tsSourceExit() {
  const auto& entries = list_.entries();
  for (std::size_t i = 0; i < entries.size() && i < slots_.size(); ++i)
    if (slots_[i].Form && entries[i].bHideOnEdit) slots_[i].Form->show();
}

void MemoryWindows::writePlace(platform::SettingsStore& Store, std::size_t i,
                               const QRect& r) const {
  auto write = [&](const char* what, int v) {
    Store.RegWriteInt(kSettingsBase, kSettingsSection, key(what, i), kSettingsUser, v);
  };
  write("ExtraFormLeft", r.left());
  write("ExtraFormTop", r.top());
  write("ExtraFormWidth", r.width());
  write("ExtraFormHeight", r.height());
}

// Overwrites the stored placement of slots without a window too, so windows opened later also
// start at the default place.
void MemoryWindows::ResetExtraFormsPositions(platform::SettingsStore& Store) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].Place = kDefaultMemoryWindowPlace;
    writePlace(Store, i, kDefaultMemoryWindowPlace);
    if (slots_[i].Form && i < list_.entries().size())
      slots_[i].Form->setGeometry(kDefaultMemoryWindowPlace);
  }
}

void MemoryWindows::CloseExtraFormsHandling(platform::SettingsStore& Store) {
  // Slots without a window keep their stored values. Qt leaves the frame out of both geometry()
  // and setGeometry(), so the saved rectangle can be applied again unchanged.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].Form) writePlace(Store, i, slots_[i].Form->geometry());
}

}  // namespace tarn
