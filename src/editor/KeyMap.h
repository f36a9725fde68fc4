#pragma once
// The key map: a table of 8 shift states x 256 key codes whose entries name
// an editor command, written as text lines of five words (SHIFT ALT CTRL
// KEY ACTION). The editor starts from its built-in lines; the host then
// replaces them with the "keymap.dat" file. Each dispatched command is one
// undo step.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/SymTab.h"

namespace tarn {

class EditorView;

// One entry: a command of the editor, or a handler of the host.
struct KeyEvent {
  bool assigned = false;
  bool host = false;  // Routine is the host's handler, called with the editor as sender
  std::function<void(EditorView&)> routine;
  std::string command;  // the command's name as the table spells it; empty: none
};

// Modifier codes of AddDefKey and AddKey.
inline constexpr int kModNotPressed = 1;
inline constexpr int kModEither = 2;
inline constexpr int kModPressed = 3;

class EditorKeyMap {
 public:
  using Table = std::array<std::array<KeyEvent, 256>, 8>;

  // The built-in lines, applied.
  EditorKeyMap();

  // The 130 built-in lines.
  static const std::vector<std::string>& BuiltInKeyMapping();

  void ClearDefKeys();
  // Replaces the default map by the lines of a file; a missing or unreadable
  // file leaves it empty (typed characters still insert).
  // A file that does not open keeps the lines of KeyMapping, so the editor
  // is never left without its keys.
  void LoadDefKeys(const std::string& Filename);
  void AddDefKeys(const std::string& Filename);
  void AddDefKey(int sShift, int sAlt, int sCtrl, uint16_t Key, const KeyEvent& Action);
  void AddDefKey(int sShift, int sAlt, int sCtrl, uint16_t Key,
                 std::function<void(EditorView&)> Handler);

  // The user map: nil until the first AddKey; while it exists it alone is used.
  void ClearKeys();
  void LoadKeys(const std::string& Filename);
  void AddKeys(const std::string& Filename);
  void AddKey(int sShift, int sAlt, int sCtrl, uint16_t Key, const KeyEvent& Action);
  void AddKey(int sShift, int sAlt, int sCtrl, uint16_t Key,
              std::function<void(EditorView&)> Handler);
  bool HasUserMap() const { return KeyMap_ != nullptr; }

  // Key code of a key name, 0 for an unknown name.
  uint16_t LookUpKey(std::string_view KeyName) const;
  // The command of a name; an unknown name gives the empty command.
  KeyEvent LoadMethod(std::string_view Name) const;
  // Whether Name is a command name.
  bool IsCommand(std::string_view Name) const;

  // Applies one key-map line to the default map (or the user map); false
  // for a comment or an invalid line.
  bool ApplyLine(std::string_view Line, bool UserMap = false);

  // The key map as text: writing it rebuilds the default map from the lines.
  const std::vector<std::string>& KeyMapping() const { return KeyMapping_; }
  void SetKeyMapping(const std::vector<std::string>& Lines);

  // The entry dispatch uses for a shift-state index (1 Shift + 2 Alt +
  // 4 Ctrl) and a key.
  const KeyEvent& Entry(int State, int Key) const;

  // Dispatch of a key (codes of 256 and above do nothing): one undo step.
  void ProcessKey(EditorView& Editor, uint16_t Key, uint8_t Shift) const;
  // A typed character: 32 and above is inserted as one undo step; a
  // character beyond the 8-bit range is typed as "?".
  void KeyPress(EditorView& Editor, char16_t Key) const;

 private:
  void apply(Table& Map, int sShift, int sAlt, int sCtrl, uint16_t Key, const KeyEvent& Action);
  void addFile(const std::string& Filename, bool UserMap);
  Table& userMap();

  SymTab Keycodes_;
  SymTab Fnccodes_;
  std::unique_ptr<Table> DefKeyMap_;
  std::unique_ptr<Table> KeyMap_;
  std::vector<std::string> KeyMapping_;
};

// Every command name with its operation, in the key map's order.
struct EditorCommand {
  std::string Name;
  std::function<void(EditorView&)> Run;
};
const std::vector<EditorCommand>& EditorCommands();

}  // namespace tarn
