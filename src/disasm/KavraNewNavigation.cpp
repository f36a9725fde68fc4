// Moving through the main grid (following addresses with a stack of return
// positions, the scroll bar, the Goto dialog's jump) and editing it (keys,
// type rows inserted and deleted).
#include "disasm/KavraNew.h"

namespace tarn {

namespace {

// The value of a return-stack address cell; -1 when it is no hexadecimal number.
int64_t returnAddress(const std::string& text) {
  std::size_t pos = 0;
  const int64_t v = KavraNewParseHexRun(text, pos);
  // The mask keeps an address in 16 bits, so a cell that parses to 12345 hex gives 2345 hex. A
  // failed parse stays -1, which callers test before they jump.
  return v < 0 ? -1 : (v & 0xFFFF);
}

}  // namespace

// Row 0 of the return stack takes no entry: a push goes to the first empty row from 1 on. When
// every row is taken, rows 2 and up move down by one, the oldest entry in row 1 is lost and the
// last row becomes free.
void KavraNew::KavraNewGoto(int32_t Destination, int32_t From, bool Push) {
  Destination &= 0xFFFF;
  if (Push) {
    int r = 1;
    while (r < kReturnRows && !jvSG_ReturnAddrs.cell(0, r).empty()) ++r;
    if (r == kReturnRows) {
      for (int i = 1; i < kReturnRows - 1; ++i) {
        jvSG_ReturnAddrs.cell(0, i) = jvSG_ReturnAddrs.cell(0, i + 1);
        jvSG_ReturnAddrs.cell(1, i) = jvSG_ReturnAddrs.cell(1, i + 1);
      }
      jvSG_ReturnAddrs.cell(0, kReturnRows - 1).clear();
      jvSG_ReturnAddrs.cell(1, kReturnRows - 1).clear();
      r = kReturnRows - 1;
    }
    // An address equal to the last one pushed is not stored again, so repeated jumps from one
    // place leave a single entry.
    if (From != LastCurrentAddr) {
      LastCurrentAddr = From;
      jvSG_ReturnAddrs.cell(0, r) = KavraNewHex(static_cast<uint32_t>(From) & 0xFFFF, 4);
      jvSG_ReturnAddrs.cell(1, r) = KavraNewGetCodeLabelForAddr(From);
      Focus = 1;
    }
  }
  sbKavraNewAddr = Destination;
  // Grid rows are one above their address, as row 0 holds no address: destination 8000 hex (32768)
  // shows row 32769.
  jvSG_Kavra.TopRow = Destination + 1;
  CurrentRow = Destination + 1;
  CurrentColumn = kLabelC;
  Focus = 0;
}

void KavraNew::jvSG_KavraMouseDown(int Column, int Row, bool CtrlHeld) {
  // Without Ctrl, only a click on the CODE or GOTO column follows; with Ctrl any column does. The
  // target is read from the GOTO cell of the row in either case.
  if (!CtrlHeld && Column != kCode && Column != kGoto) return;
  if (Row < 1 || Row >= kMainRows) return;
  const std::string& target = jvSG_Kavra.cell(kGoto, Row);
  if (target.size() != 4) return;
  std::size_t pos = 0;
  const int64_t v = KavraNewParseHexRun(target, pos);
  if (v < 0 || pos != 4) return;
  KavraNewGoto(static_cast<int32_t>(v), Row - 1, true);
}

void KavraNew::jvSG_ReturnAddrsMouseDown(int Row) {
  if (Row < 1 || Row >= kReturnRows) return;
  const int64_t a = returnAddress(jvSG_ReturnAddrs.cell(0, Row));
  if (a < 0) return;
  // Push is false, so the stack stays as it is and the From argument of 0 goes unread.
  KavraNewGoto(static_cast<int32_t>(a), 0, false);
}

void KavraNew::KavraNewUpdateGotos() {
  for (int r = 1; r < kReturnRows; ++r) {
    if (jvSG_ReturnAddrs.cell(0, r).empty()) continue;
    const int64_t a = returnAddress(jvSG_ReturnAddrs.cell(0, r));
    if (a < 0) continue;
    const uint32_t address = static_cast<uint32_t>(a);
    // The code label wins over the data label. With neither present, the stack keeps the label
    // text it already has.
    if (!mainCell(kLabelC, address).empty())
      jvSG_ReturnAddrs.cell(1, r) = mainCell(kLabelC, address);
    else if (!mainCell(kLabelD, address).empty())
      jvSG_ReturnAddrs.cell(1, r) = mainCell(kLabelD, address);
  }
}

void KavraNew::btnKavraNewClearReturnAddrsClick() {
  for (int r = 0; r < kReturnRows; ++r) {
    jvSG_ReturnAddrs.cell(0, r).clear();
    jvSG_ReturnAddrs.cell(1, r).clear();
  }
}

void KavraNew::sbKavraNewAddrChange(int Position) {
  if (Position < 0) Position = 0;
  if (Position > 0xFFFF) Position = 0xFFFF;
  sbKavraNewAddr = Position;
  jvSG_Kavra.TopRow = Position + 1;
  CurrentRow = Position + 1;
}

void KavraNew::KavraNewGotoAndClose(int64_t Value) {
  jvSG_Kavra.TopRow = static_cast<int>(Value & 0xFFFF) + 1;
}

bool KavraNew::jvSG_KavraSelectCell(int Column) {
  return Column == kType || Column == kLabelC || Column == kComment || Column == kLabelD ||
         Column == kIXSet || Column == kIYSet;
}

void KavraNew::jvSG_KavraSetEditText(int Column, int Row, const std::string& Text) {
  if (!jvSG_KavraSelectCell(Column) || Row < 1 || Row >= kMainRows) return;
  jvSG_Kavra.cell(Column, Row) = Text;
  // A label edit changes only its cell, while the other editable columns feed the decoding and run
  // the update at once.
  if (Column != kLabelC && Column != kLabelD) KavraNewUpdate();
}

bool KavraNew::jvSG_KavraKeyPress(char Key, KeyAction& Action) {
  Action = KeyAction::None;
  bKavraNewModified = true;
  switch (Key) {
    case 9:
      KavraNewRowInsertAt(CurrentRow, 1);
      return true;
    case 4:
      KavraNewRowDeleteAt(CurrentRow, 1);
      return true;
    case 12:
      KavraNewUpdateAutoLabelsClick();
      return true;
    case 7:
      Action = KeyAction::ShowGoto;
      return true;
    case 13:
      KavraNewUpdate();
      return false;
    default:
      return false;
  }
}

void KavraNew::KavraNewRowInsertAt(int Row, int Count) {
  if (Row >= 1 && Row < kMainRows && Count > 0) {
    const int last = kMainRows - 1;
    // Copying runs from the bottom up so that no letter is overwritten before it has moved. Only
    // TYPE cells shift; labels and comments stay at their addresses. With Row 5 and Count 1, rows
    // 5 and 6 end up with the same letter.
    for (int r = last - Count; r >= Row; --r)
      jvSG_Kavra.cell(kType, r + Count) = jvSG_Kavra.cell(kType, r);
  }
  KavraNewUpdate();
}

void KavraNew::KavraNewRowDeleteAt(int Row, int Count) {
  if (Row >= 1 && Row < kMainRows && Count > 0) {
    const int last = kMainRows - 1;
    // Here the copy runs downwards in address order, again reading each letter before it is
    // replaced. The last Count rows keep their letters, since nothing lies beyond them to move in.
    for (int r = Row + Count; r <= last; ++r)
      jvSG_Kavra.cell(kType, r - Count) = jvSG_Kavra.cell(kType, r);
  }
  KavraNewUpdate();
}

}  // namespace tarn
