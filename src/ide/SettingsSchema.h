#pragma once
// The window's settings as data: every value's name (as stored), kind,
// fixed default and the control of the window model it belongs to, in the
// order they are read. A value without a fixed default takes the control's
// current state, which for a fresh model is its design value.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "window/WindowModel.h"

namespace tarn {

// Where the settings live: base, section and user of the store's key.
inline constexpr const char* kSettingsBase = "software\\Halvenor\\Vovodiz Z80";
inline constexpr const char* kSettingsSection = "v1.00";
inline constexpr const char* kSettingsUser = "App";
// The developer flag "bHeavenOrHell": read, never written.
inline constexpr const char* kDeveloperBase = "software\\Halvenor\\Qel Globals";
inline constexpr const char* kDeveloperSection = "v1.00";
inline constexpr const char* kDeveloperUser = "Low Security";
// The seed of the scrambled-name family that leaves names unchanged.
inline constexpr uint32_t kSettingsSeed = 0;

enum class SettingKind : uint8_t {
  Bool,     // check box or radio button: "$" and 16 F digits, or 16 zeros
  Int,      // combo box index, scroll bar position, geometry
  NumInt,   // numeric edit stored as its value truncated toward zero
  NumText,  // numeric edit stored as its text
  Text,     // edit
  Memo,     // memo: its whole text with CR LF line breaks
  Rows,     // one text value per terminal row, the name plus two hex digits
  Fireup,   // the run counter: the value read plus one
};

using SettingField =
    std::variant<bool*, int*, int64_t*, double*, std::string*, Memo*, std::vector<std::string>*>;

struct SettingDef {
  static constexpr unsigned kReadOnly = 1;   // read at start, never written
  static constexpr unsigned kWriteOnly = 2;  // written at close, never read

  const char* name;
  SettingKind kind;
  const char* fixedDefault;  // stored text form; null: the control's current state
  unsigned flags;
  bool ranged;  // a value outside lo..hi is junk
  int64_t lo, hi;
  SettingField (*field)(WindowModel&);
};

// The 152 entries: the 150 values read in their order, then the two that
// are only written.
std::span<const SettingDef> SettingsSchema();
const SettingDef* FindSetting(const std::string& Name);

// A setting's text as stored, from the model's current state.
std::string SettingText(const SettingDef& Def, WindowModel& Model);
// Puts a stored text into the model; false (model unchanged) when the text
// does not fit the kind or the range.
bool ApplySettingText(const SettingDef& Def, WindowModel& Model, const std::string& Text);
// The value name of terminal row Row ("TorvexTerm0A").
std::string SettingRowName(const SettingDef& Def, int Row);

}  // namespace tarn
