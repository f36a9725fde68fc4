/*
 * Finds which settings a load really changed by taking their texts before the read and comparing
 * them afterwards. The whole store is read into the model first, so a handler already sees the
 * loaded values of settings further down the schema. Handlers and follow-ups then run interleaved,
 * setting by setting.
 */
#include "ide/SettingsBinding.h"

#include <cstring>

#include "ide/SettingsSchema.h"
#include "ide/WindowSettings.h"
#include "window/WindowServices.h"

namespace tarn {

bool SettingsBinding::isListIndex(const std::string& Name) {
  static const char* const kLists[] = {
      "combMachineType", "cbCT_PortNum",  "cbCT_Flow",      "cbCT_BaudRate", "cbCT_DataBits",
      "cbCT_Parity",     "cbCT_StopBits", "lbCT_Emulation", "nBattleType",   "combUARTBehaviour"};
  for (const char* n : kLists)
    if (Name == n) return true;
  return false;
}

bool SettingsBinding::isLayout(const std::string& Name) {
  static const char* const kLayout[] = {
      "FormLeft",    "FormTop",    "FormWidth",  "FormHeight",     "pcTarnHeight",  "pcSpriteFiles",
      "FireupCount", "KeloCaretX", "KeloCaretY", "EditorFontName", "EditorFontSize"};
  for (const char* n : kLayout)
    if (Name == n) return true;
  return false;
}

std::vector<std::string> SettingsBinding::Load() {
  WindowModel& model = window_.model();
  const auto schema = SettingsSchema();
  // The controls' state before the read, to tell which values changed.
  std::vector<std::string> before;
  // Entry i belongs to schema[i], so a Rows setting still takes a slot, with an empty text.
  before.reserve(schema.size());
  for (const SettingDef& def : schema)
    before.push_back(def.kind == SettingKind::Rows ? std::string() : SettingText(def, model));

  WindowSettings(store_, model, &window_).ExtractFromRegistry();

  std::vector<std::string> ran;
  for (std::size_t i = 0; i < schema.size(); ++i) {
    const SettingDef& def = schema[i];
    // This skips the follow-up as well as the handler.
    if (def.flags & SettingDef::kWriteOnly) continue;
    const std::string name = def.name;
    // The comparison is made during the walk, so a handler that alters a later setting in the
    // model can make that setting count as changed too.
    if (def.kind != SettingKind::Rows && !isListIndex(name) && !isLayout(name) &&
        SettingText(def, model) != before[i]) {
      if (auto h = changeHandlers_.find(name); h != changeHandlers_.end() && h->second) {
        h->second();
        ran.push_back(name);
      }
    }
    if (auto f = followUps_.find(name); f != followUps_.end() && f->second) f->second();
  }
  if (afterAll) afterAll();
  return ran;
}

bool SettingsBinding::Save() {
  if (beforeSave) beforeSave();
  return WindowSettings(store_, window_.model(), &window_).SaveToRegistry();
}

}  // namespace tarn
