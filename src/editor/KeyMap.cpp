/*
 * Turns key strokes into editor commands. Two name tables give each key name its code and each
 * command name its index; mapping lines, built in or read from a file, are parsed through them
 * into a table of eight shift states by 256 keys. Look-ups use the default table until a user
 * table exists, which starts as a copy of it and then replaces it as a whole. ProcessKey runs the
 * entry for a key and shift state, while KeyPress inserts plain characters. The names must be
 * loaded before a mapping line is applied, as the constructor does.
 */
#include "editor/KeyMap.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "editor/EditorStrings.h"
#include "editor/EditorView.h"

namespace tarn {

namespace {

// Code 0 must stay unused, because LookUpKey returns 0 for a name it does not know.
struct KeyName {
  const char* name;
  uint16_t code;
};

// The named keys; digits, letters, PAD0..9 and F1..F24 are added in ranges.
constexpr KeyName kKeyNames[] = {
    {"LBUTTON", 1},  {"RBUTTON", 2},     {"CANCEL", 3},      {"MBUTTON", 4},    {"XBUTTON1", 5},
    {"XBUTTON2", 6}, {"BKSP", 8},        {"TAB", 9},         {"RET", 13},       {"SHIFT", 16},
    {"CONTROL", 17}, {"MENU", 18},       {"PAUSE", 19},      {"CAPITAL", 20},   {"ESC", 27},
    {"CONVERT", 28}, {"NONCONVERT", 29}, {"SPACE", 32},      {"PAGEUP", 33},    {"PAGEDN", 34},
    {"END", 35},     {"HOME", 36},       {"LEFT", 37},       {"UP", 38},        {"RIGHT", 39},
    {"DOWN", 40},    {"INS", 45},        {"DEL", 46},        {"HELP", 47},      {"LWIN", 91},
    {"RWIN", 92},    {"APP", 93},        {"SLEEP", 95},      {"PAD*", 106},     {"PAD+", 107},
    {"PAD-", 109},   {"PAD.", 110},      {"PAD/", 111},      {"NUMLOCK", 144},  {"SCROLL", 145},
    {"LSHIFT", 160}, {"RSHIFT", 161},    {"LCONTROL", 162},  {"RCONTROL", 163}, {"LMENU", 164},
    {"RMENU", 165},  {"PLUS", 187},      {"COMMA", 188},     {"MINUS", 189},    {"PERIOD", 190},
    {"ATTN", 246},   {"CRSEL", 247},     {"EXSEL", 248},     {"EREOF", 249},    {"PLAY", 250},
    {"ZOOM", 251},   {"PA1", 253},       {"OEM_CLEAR", 254},
};

using Run = std::function<void(EditorView&)>;

// The member function is a template argument, so the lambda captures nothing and each command gets
// a function of its own.
template <void (EditorView::*M)()>
Run call() {
  return [](EditorView& V) { (V.*M)(); };
}

// A command's place in this list is the index the constructor stores in Fnccodes_ and LoadMethod
// reads back. The names are what mapping files contain: a line that uses a name no longer listed
// still binds its key, but to DoNothing.
std::vector<EditorCommand> buildCommands() {
  std::vector<EditorCommand> c;
  const auto add = [&](const char* Name, Run R) { c.push_back({Name, std::move(R)}); };
  add("CurUp", call<&EditorView::CursorUp>());
  add("CurDown", call<&EditorView::CursorDown>());
  add("CurLeft", call<&EditorView::CursorLeft>());
  add("CurRight", call<&EditorView::CursorRight>());
  add("PageUp", call<&EditorView::PageUp>());
  add("PageDown", call<&EditorView::PageDown>());
  add("WordLeft", call<&EditorView::WordLeft>());
  add("WordRight", call<&EditorView::WordRight>());
  add("InsertOn", call<&EditorView::InsertOn>());
  add("InsertOff", call<&EditorView::InsertOff>());
  add("InsertFlip", call<&EditorView::InsertFlip>());
  add("SetVariTabs", call<&EditorView::SetVariTabs>());
  add("GotoSOL", call<&EditorView::MoveToSOL>());
  add("GotoEOL", call<&EditorView::MoveToEOL>());
  add("GotoSOF", call<&EditorView::MoveToSOF>());
  add("GotoEOF", call<&EditorView::MoveToEOF>());
  add("Tab", call<&EditorView::TabForward>());
  add("BackTab", call<&EditorView::TabBackward>());
  add("SplitLine", call<&EditorView::SplitLine>());
  add("CombineLine", call<&EditorView::CombineLine>());
  add("DeleteLine", call<&EditorView::DeleteLine>());
  add("DupLine", call<&EditorView::DupLine>());
  add("Carret", call<&EditorView::Carret>());
  add("Backspace", call<&EditorView::Backspace>());
  add("DeleteChar", call<&EditorView::DeleteChar>());
  add("CopyToClip", call<&EditorView::CopyToClip>());
  add("CutToClip", call<&EditorView::CutToClip>());
  add("CopyFromClip", call<&EditorView::CopyFromClip>());
  add("Delete", call<&EditorView::DeleteCmd>());
  add("DeleteBlock", call<&EditorView::DeleteBlockProc>());
  add("Find", call<&EditorView::FindStart>());
  add("Replace", call<&EditorView::ReplaceStart>());
  add("FindNextUp", call<&EditorView::FindNextUp>());
  add("FindNextDown", call<&EditorView::FindNextDown>());
  add("SetGeneralMarker", call<&EditorView::SetGeneralMarker>());
  // SetMarkerN turns 0 into marker 16, because SetMarker(0) erases. So "SetMarker0" sets marker
  // 16, and "SetMarker1" to "SetMarker15" set the marker of their own number.
  for (int m = 0; m <= 15; ++m)
    add(("SetMarker" + std::to_string(m)).c_str(), [m](EditorView& V) { V.SetMarkerN(m); });
  for (int m = 0; m <= 15; ++m)
    add(("GotoMarker" + std::to_string(m)).c_str(), [m](EditorView& V) { V.GotoMarkerN(m); });
  add("ExpandAll", call<&EditorView::ExpandAll>());
  add("Expand", call<&EditorView::Expand>());
  add("Collapse", call<&EditorView::Collapse>());
  add("MoveUpToAuthor", call<&EditorView::MoveUpToNextAuthor>());
  add("MoveDownToAuthor", call<&EditorView::MoveDownToNextAuthor>());
  add("MoveUpToMark", call<&EditorView::MoveUpToNextMarker>());
  add("MoveDownToMark", call<&EditorView::MoveDownToNextMarker>());
  add("MoveUpToMarkCtrl", call<&EditorView::MoveUpToNextMarkerCtrl>());
  add("MoveDownToMarkCtrl", call<&EditorView::MoveDownToNextMarkerCtrl>());
  add("MoveUpToError", call<&EditorView::MoveUpToNextError>());
  add("MoveDownToError", call<&EditorView::MoveDownToNextError>());
  add("MoveUpToErrorCtrl", call<&EditorView::MoveUpToNextErrorCtrl>());
  add("MoveDownToErrorCtrl", call<&EditorView::MoveDownToNextErrorCtrl>());
  add("MoveUpToUserMsg", call<&EditorView::MoveUpToNextUserMsg>());
  add("MoveDownToUserMsg", call<&EditorView::MoveDownToNextUserMsg>());
  add("MoveUpToUserMsgCtrl", call<&EditorView::MoveUpToNextUserMsgCtrl>());
  add("MoveDownToUserMsgCtrl", call<&EditorView::MoveDownToNextUserMsgCtrl>());
  // The built-in rows use events 4 to 36, 48 and 49; the other numbers can be bound by a mapping
  // line.
  for (int t = 1; t <= 60; ++t)
    add(("ToolEvent" + std::to_string(t)).c_str(), [t](EditorView& V) { V.ToolEvent(t); });
  add("Undo", call<&EditorView::Undo>());
  add("Redo", call<&EditorView::Redo>());
  add("SelectModeColumn", call<&EditorView::SelectModeColumn>());
  add("SelectModeLine", call<&EditorView::SelectModeLine>());
  add("SelectModeStandard", call<&EditorView::SelectModeStandard>());
  add("SelectModeNext", call<&EditorView::SelectModeNext>());
  add("ZoomOn", call<&EditorView::ZoomOn>());
  add("ZoomOff", call<&EditorView::ZoomOff>());
  add("ZoomFlip", call<&EditorView::ZoomToggle>());
  add("CommentToggle", call<&EditorView::CommentToggle>());
  add("Debug1", call<&EditorView::DoNothing>());
  add("Debug2", call<&EditorView::DoNothing>());
  return c;
}

// Writes the default mapping as text in the format of a mapping file, so that both go through
// ApplyLine. Rows take effect from top to bottom and a later one replaces an earlier one for the
// same key and state: Ctrl+A is first GotoMarker10 and ends as CombineLine.
std::vector<std::string> buildBuiltIn() {
  std::vector<std::string> l;
  const auto row = [&](const std::string& Mods, const std::string& Key, const std::string& Act) {
    l.push_back(Mods + " " + Key + " " + Act);
  };
  const char* digitsAndLetters[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                    "8", "9", "A", "B", "C", "D", "E"};
  l.push_back(";SHIFT ALT CTRL KEY ACTION");
  row("0 0 0", "F11", "Debug1");
  row("1 0 0", "F11", "Debug2");
  l.push_back("; Markers");
  row("1 0 1", "M", "SetGeneralMarker");
  // The index is both the key's place and the marker number: i = 10 picks key A and gives "1 0 1 A
  // SetMarker10".
  for (int i = 0; i < 15; ++i) row("1 0 1", digitsAndLetters[i], "SetMarker" + std::to_string(i));
  for (int i = 0; i < 15; ++i) row("0 0 1", digitsAndLetters[i], "GotoMarker" + std::to_string(i));
  l.push_back("; General purpose keys");
  row("0 0 0", "BKSP", "Backspace");
  row("0 0 0", "DEL", "Delete");
  row("0 0 1", "N", "SplitLine");
  row("0 0 0", "RET", "Carret");
  row("0 0 1", "RET", "DupLine");
  row("0 0 1", "Y", "DeleteLine");
  row("0 0 1", "A", "CombineLine");
  row("0 0 0", "TAB", "Tab");
  row("1 0 0", "TAB", "BackTab");
  row("0 0 1", "PAD+", "Expand");
  row("1 0 1", "PLUS", "Expand");
  row("0 0 1", "PAD-", "Collapse");
  row("0 0 1", "MINUS", "Collapse");
  row("1 0 1", "MINUS", "Collapse");
  row("0 0 0", "INS", "InsertFlip");
  l.push_back("; Undo/Redo");
  row("0 0 1", "Z", "Undo");
  row("0 0 1", "BKSP", "Undo");
  row("1 0 1", "Z", "Redo");
  row("1 0 1", "BKSP", "Redo");
  l.push_back("; Set select modes");
  row("0 0 1", "B", "SelectModeNext");
  row("1 0 1", "B", "SelectModeStandard");
  l.push_back("; Find/Replace/Search keys");
  row("0 0 1", "F", "Find");
  row("0 0 1", "R", "Replace");
  row("0 0 1", "L", "FindNext");
  row("0 0 1", "P", "FindPrev");
  row("x 0 1", "Pageup", "FindNextUp");
  row("x 0 1", "Pagedn", "FindNextDown");
  l.push_back("; Clipboard operations");
  row("0 0 1", "C", "CopyToClip");
  row("0 0 1", "INS", "CopyToClip");
  row("0 0 1", "X", "CutToClip");
  row("0 0 1", "DEL", "CutToClip");
  row("0 0 1", "V", "CopyFromClip");
  row("1 0 0", "INS", "CopyFromClip");
  l.push_back("; Movement keys");
  // An x for Shift binds the command with and without it; ProcessKey leaves the real state in
  // KeyShift for the command to read. Names may be in either case, as both name tables are made
  // with kSymTabNoCase.
  row("x 0 0", "left", "curleft");
  row("x 0 0", "right", "curright");
  row("x 0 0", "up", "curup");
  row("x 0 0", "down", "curdown");
  row("x 0 1", "left", "wordleft");
  row("x 0 1", "right", "wordright");
  row("x 0 0", "Pageup", "Pageup");
  row("x 0 0", "PageDn", "PageDown");
  row("x 0 0", "HOME", "GotoSOL");
  row("x 0 0", "END", "GotoEOL");
  row("x 0 1", "HOME", "GotoSOF");
  row("x 0 1", "END", "GotoEOF");
  row("x 0 1", "up", "MoveUpToError");
  row("x 0 1", "down", "MoveDownToError");
  row("x 0 1", "left", "ToolEvent48");
  row("x 0 1", "right", "ToolEvent49");
  row("x 0 1", "K", "CommentToggle");
  l.push_back("; Tool keys");
  row("0 x 0", "F1", "ZoomFlip");
  row("0 x 0", "F2", "ZoomOn");
  row("0 x 0", "F3", "ZoomOff");
  for (int f = 4; f <= 12; ++f)
    row("0 x 0", "F" + std::to_string(f), "ToolEvent" + std::to_string(f));
  // Each modifier gets its own block of twelve events: Ctrl+F1 is 12 + 1 = 13, and Shift+F12 is 24
  // + 12 = 36.
  for (int f = 1; f <= 12; ++f)
    row("0 x 1", "F" + std::to_string(f), "ToolEvent" + std::to_string(12 + f));
  for (int f = 1; f <= 12; ++f)
    row("1 x 0", "F" + std::to_string(f), "ToolEvent" + std::to_string(24 + f));
  row("0 0 1", "TAB", "ToolEvent48");
  row("1 0 1", "TAB", "ToolEvent49");
  return l;
}

// The index kept in a name table entry.
void storeIndex(pSymbol S, uint32_t Index) {
  // Copying bytes puts no alignment demand on User, which only has to be large enough for the
  // index.
  std::memcpy(S->User.data(), &Index, sizeof Index);
}
uint32_t loadIndex(const Symbol& S) {
  uint32_t i = 0;
  std::memcpy(&i, S.User.data(), sizeof i);
  return i;
}

// A modifier word: 0 not pressed, x either, 1 pressed; 0 for an invalid word.
int modifierCode(const std::string& W) {
  // Only the first character is looked at, so a word such as "10" counts as 1.
  if (W.empty()) return 0;
  switch (W[0]) {
    case '0':
      return kModNotPressed;
    case 'x':
    case 'X':
      return kModEither;
    case '1':
      return kModPressed;
    default:
      return 0;
  }
}

// Tests one modifier of a mapping line against one bit of a shift state; kModEither accepts both
// values.
bool fits(int Mod, bool Set) {
  return Mod == kModEither || (Set ? Mod == kModPressed : Mod == kModNotPressed);
}

// Lets Entry return a reference even for a state or key out of range; it must outlive the call,
// hence not a local.
const KeyEvent kUnassigned{};

}  // namespace

// Built at the first call and never changed afterwards, so the indexes kept in Fnccodes_ stay
// valid for every key map.
const std::vector<EditorCommand>& EditorCommands() {
  static const std::vector<EditorCommand> commands = buildCommands();
  return commands;
}

const std::vector<std::string>& EditorKeyMap::BuiltInKeyMapping() {
  static const std::vector<std::string> lines = buildBuiltIn();
  return lines;
}

EditorKeyMap::EditorKeyMap()
    : Keycodes_(32, 257, kSymTabNoCase | kSymTabReturnOld),
      Fnccodes_(32, 257, kSymTabNoCase | kSymTabReturnOld),
      DefKeyMap_(std::make_unique<Table>()) {
  for (const KeyName& k : kKeyNames) storeIndex(Keycodes_.Add(k.name), k.code);
  // Digits and capital letters use their ASCII value as key code: '0' is 48 and 'A' is 65.
  for (char c = '0'; c <= '9'; ++c)
    storeIndex(Keycodes_.Add(std::string(1, c)), static_cast<uint8_t>(c));
  for (char c = 'A'; c <= 'Z'; ++c)
    storeIndex(Keycodes_.Add(std::string(1, c)), static_cast<uint8_t>(c));
  // PAD0 to PAD9 become 96 to 105, and F1 to F24 below become 112 to 135.
  for (int d = 0; d <= 9; ++d) storeIndex(Keycodes_.Add("PAD" + std::to_string(d)), 96u + d);
  for (int f = 1; f <= 24; ++f) storeIndex(Keycodes_.Add("F" + std::to_string(f)), 111u + f);
  const std::vector<EditorCommand>& commands = EditorCommands();
  for (size_t i = 0; i < commands.size(); ++i)
    storeIndex(Fnccodes_.Add(commands[i].Name), static_cast<uint32_t>(i));
  // Has to come last: ApplyLine looks up key and command names, and with empty tables named keys
  // would be refused.
  SetKeyMapping(BuiltInKeyMapping());
}

// Empties the table in place, so DefKeyMap_ still points to one. A user table is a separate copy
// and keeps its entries.
void EditorKeyMap::ClearDefKeys() {
  *DefKeyMap_ = Table();
}

// Probes the file before clearing anything. If it cannot be opened, the lines last given to
// SetKeyMapping are applied again, so a missing file brings back that mapping and not an empty
// one.
void EditorKeyMap::LoadDefKeys(const std::string& Filename) {
  std::ifstream probe(Filename, std::ios::binary);
  if (!probe) {
    SetKeyMapping(KeyMapping_);
    return;
  }
  probe.close();
  ClearDefKeys();
  addFile(Filename, false);
}

void EditorKeyMap::AddDefKeys(const std::string& Filename) {
  addFile(Filename, false);
}

// An unreadable file is passed over silently, and so are lines ApplyLine refuses. Binary mode
// keeps the '\r' of CRLF files on every platform, so it is removed here before it can stick to the
// action name.
void EditorKeyMap::addFile(const std::string& Filename, bool UserMap) {
  std::ifstream in(Filename, std::ios::binary);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ApplyLine(line, UserMap);
  }
}

// Writes the action to each of the eight states that satisfies all three modifiers, where bit 1 is
// Shift, 2 is Alt and 4 is Ctrl. Shift x, Alt 0, Ctrl 1 fills states 4 and 5. ProcessKey must
// build its state from the same bits.
void EditorKeyMap::apply(Table& Map, int sShift, int sAlt, int sCtrl, uint16_t Key,
                         const KeyEvent& Action) {
  if (Key >= 256) return;
  for (int s = 0; s < 8; ++s) {
    if (!fits(sShift, s & 1) || !fits(sAlt, s & 2) || !fits(sCtrl, s & 4)) continue;
    Map[static_cast<size_t>(s)][Key] = Action;
    // Set here whatever the action says, since ProcessKey ignores an entry that is not assigned.
    Map[static_cast<size_t>(s)][Key].assigned = true;
  }
}

void EditorKeyMap::AddDefKey(int sShift, int sAlt, int sCtrl, uint16_t Key,
                             const KeyEvent& Action) {
  apply(*DefKeyMap_, sShift, sAlt, sCtrl, Key, Action);
}

void EditorKeyMap::AddDefKey(int sShift, int sAlt, int sCtrl, uint16_t Key,
                             std::function<void(EditorView&)> Handler) {
  AddDefKey(sShift, sAlt, sCtrl, Key, KeyEvent{true, true, std::move(Handler), std::string()});
}

// Copies the default table at the first user key, so keys the user leaves alone keep their
// defaults. Later changes to the default table do not reach this copy; ClearKeys followed by a new
// user key takes a fresh one.
EditorKeyMap::Table& EditorKeyMap::userMap() {
  if (!KeyMap_) KeyMap_ = std::make_unique<Table>(*DefKeyMap_);
  return *KeyMap_;
}

void EditorKeyMap::ClearKeys() {
  KeyMap_.reset();
}

// If the file cannot be read, or has no valid line, no user table is made and the default table
// stays in force.
void EditorKeyMap::LoadKeys(const std::string& Filename) {
  ClearKeys();
  AddKeys(Filename);
}

void EditorKeyMap::AddKeys(const std::string& Filename) {
  addFile(Filename, true);
}

void EditorKeyMap::AddKey(int sShift, int sAlt, int sCtrl, uint16_t Key, const KeyEvent& Action) {
  apply(userMap(), sShift, sAlt, sCtrl, Key, Action);
}

void EditorKeyMap::AddKey(int sShift, int sAlt, int sCtrl, uint16_t Key,
                          std::function<void(EditorView&)> Handler) {
  AddKey(sShift, sAlt, sCtrl, Key, KeyEvent{true, true, std::move(Handler), std::string()});
}

uint16_t EditorKeyMap::LookUpKey(std::string_view KeyName) const {
  const Symbol* s = Keycodes_.Find(KeyName);
  return s ? static_cast<uint16_t>(loadIndex(*s)) : 0;
}

bool EditorKeyMap::IsCommand(std::string_view Name) const {
  return Fnccodes_.Find(Name) != nullptr;
}

// An unknown name gives an assigned event that does nothing, with command left unset. Such a line
// therefore still replaces what the key did before.
KeyEvent EditorKeyMap::LoadMethod(std::string_view Name) const {
  KeyEvent e;
  e.assigned = true;
  if (const Symbol* s = Fnccodes_.Find(Name)) {
    e.routine = EditorCommands()[loadIndex(*s)].Run;
    e.command = EditorCommands()[loadIndex(*s)].Name;
  } else
    e.routine = [](EditorView& V) { V.DoNothing(); };
  return e;
}

// Reads "shift alt ctrl key action" and returns true only when an entry was written. Blank lines,
// comments, bad modifiers and unusable keys change nothing.
bool EditorKeyMap::ApplyLine(std::string_view Line, bool UserMap) {
  if (Line.empty() || Line[0] == ';') return false;
  std::vector<std::string> w;
  // The code below indexes w[0] to w[4], so five entries must be there even for a short line.
  SplitWords(Line, w, 4);
  const int sShift = modifierCode(w[0]), sAlt = modifierCode(w[1]), sCtrl = modifierCode(w[2]);
  if (sShift == 0 || sAlt == 0 || sCtrl == 0) return false;
  // Names come first, so "5" is the digit key with code 53, not code 5, while "13" is no name and
  // is read as the number of RET.
  int64_t code = LookUpKey(w[3]);
  if (code == 0) {
    // Not a key name: a number, 0 when it is none.
    int64_t v = 0;
    bool digits = !w[3].empty();
    for (char c : w[3]) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      // The cap holds a long row of digits at 1048576, so the sum cannot overflow.
      v = std::min<int64_t>(v * 10 + (c - '0'), 1 << 20);
    }
    code = digits ? v : 0;
  }
  const uint16_t key = static_cast<uint16_t>(code);
  if (key < 1 || key > 254) return false;
  const KeyEvent action = LoadMethod(w[4]);
  if (UserMap)
    AddKey(sShift, sAlt, sCtrl, key, action);
  else
    AddDefKey(sShift, sAlt, sCtrl, key, action);
  return true;
}

// Keeps the lines because LoadDefKeys falls back on them. A user table is not touched and goes on
// hiding the default one.
void EditorKeyMap::SetKeyMapping(const std::vector<std::string>& Lines) {
  KeyMapping_ = Lines;
  ClearDefKeys();
  for (const std::string& l : KeyMapping_) ApplyLine(l, false);
}

// There is no fallback from one table to the other for a single key; the user table needs none,
// having begun as a copy. The reference shows later changes to the entry, and ClearKeys ends its
// life if it points into the user table.
const KeyEvent& EditorKeyMap::Entry(int State, int Key) const {
  if (State < 0 || State > 7 || Key < 0 || Key > 255) return kUnassigned;
  const Table& t = KeyMap_ ? *KeyMap_ : *DefKeyMap_;
  return t[static_cast<size_t>(State)][static_cast<size_t>(Key)];
}

void EditorKeyMap::ProcessKey(EditorView& Editor, uint16_t Key, uint8_t Shift) const {
  if (Key >= 256) return;
  // Stored before the look-up, so the view knows the shift state even when the key has no command.
  Editor.KeyShift = Shift;
  // Keeps only the three known bits, which holds the state within 0 to 7: Shift with Ctrl gives 1
  // + 4 = 5.
  const int s = (Shift & ssShift ? 1 : 0) + (Shift & ssAlt ? 2 : 0) + (Shift & ssCtrl ? 4 : 0);
  const KeyEvent& e = Entry(s, Key);
  if (!e.assigned || !e.routine) return;
  // The entry may be replaced by what it runs; run a copy.
  const std::function<void(EditorView&)> run = e.routine;
  // Tells the document where one key's work starts and ends. Keys without a command have returned
  // by now and open no undo step.
  Editor.Doc.UndoNewKey_Start();
  run(Editor);
  Editor.Doc.UndoNewKey_End();
}

void EditorKeyMap::KeyPress(EditorView& Editor, char16_t Key) const {
  // Control characters are dropped here; keys such as RET, TAB and BKSP do their work as commands
  // through ProcessKey.
  if (Key < 32) return;
  // The editor takes one byte per character: code 233 goes through unchanged, while anything above
  // 255 becomes '?'.
  const char c = Key > 255 ? '?' : static_cast<char>(static_cast<uint8_t>(Key));
  Editor.Doc.UndoNewKey_Start();
  Editor.InsertChar(c);
  Editor.Doc.UndoNewKey_End();
}

}  // namespace tarn
