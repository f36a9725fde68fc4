/*
 * Walks the settings schema to move values between the settings store and the window model. A read
 * takes each definition in schema order, looks its text up under the fallback keys and converts it
 * into the model field the definition names, or applies the default text there. A save goes the
 * other way: it gathers names and texts in one list and hands that to the store in a single call.
 * Both directions start with an empty problem list and clear the store's error text before using
 * it, so that an old message is not reported as a new one.
 */
#include "ide/WindowSettings.h"

#include <cstring>

#include "ide/SettingsSchema.h"
#include "platform/SettingsStore.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

using platform::SettingsStore;

// Fixed defaults are written as a person reads them ("true", "115200");
// Booleans take the stored form here.
std::string defaultText(const SettingDef& Def, WindowModel& Model) {
  // Without a fixed default, the value the model holds before the read is the default.
  if (!Def.fixedDefault) return SettingText(Def, Model);
  if (Def.kind == SettingKind::Bool)
    return SettingsStore::encodeInt(std::strcmp(Def.fixedDefault, "true") == 0 ? -1 : 0);
  return Def.fixedDefault;
}

}  // namespace

void WindowSettings::report(const std::string& Text) {
  problems_.push_back(Text);
  if (window_) window_->model().mDebugMemo.add(Text);
}

bool WindowSettings::readStored(const std::string& Name, std::string& Text) const {
  // The keys are tried in the order the store gives them, and the first one holding the name wins.
  for (const std::string& key :
       SettingsStore::fallbackKeys(kSettingsBase, kSettingsSection, kSettingsUser))
    if (store_.RegTryReadStringS(kSettingsSeed, key, Name, Text)) return true;
  return false;
}

void WindowSettings::ExtractFromRegistry() {
  junk_.clear();
  problems_.clear();
  store_.clearError();
  // A failed check is reported but does not end the read: the schema loop below still runs.
  if (!store_.checkReadable()) report(store_.lastError());
  store_.clearError();
  model_.bHeavenOrHell =
      store_.RegReadBool(kDeveloperBase, kDeveloperSection, "bHeavenOrHell", kDeveloperUser, false);

  for (const SettingDef& def : SettingsSchema()) {
    if (def.flags & SettingDef::kWriteOnly) continue;
    if (def.kind == SettingKind::Rows) {
      auto& rows = *std::get<std::vector<std::string>*>(def.field(model_));
      // The model decides how many rows are read. A row that is not stored becomes empty, and rows
      // are not counted as junk.
      for (std::size_t row = 0; row < rows.size(); ++row) {
        std::string text;
        rows[row] =
            readStored(SettingRowName(def, static_cast<int>(row)), text) ? text : std::string();
      }
      continue;
    }
    if (def.kind == SettingKind::Fireup) {
      // A missing, empty or junk value leaves -1, so the model gets 0; a stored 4 gives 5. The
      // save writes the model's number unchanged, so the count rises by one with each read that is
      // saved.
      int64_t last = -1;
      std::string text;
      if (readStored(def.name, text) && !text.empty() && !SettingsStore::decodeInt(text, last)) {
        junk_.push_back(def.name);
        last = -1;
      }
      *std::get<int64_t*>(def.field(model_)) = last + 1;
      continue;
    }
    // Taken before the stored text is applied, because the default may come from the very field
    // that is about to be set.
    const std::string fallback = defaultText(def, model_);
    std::string text;
    const bool present = readStored(def.name, text);
    // An empty number reads as its default, as a missing one does.
    const bool numeric = def.kind != SettingKind::Text && def.kind != SettingKind::Memo;
    if (present && !(numeric && text.empty())) {
      if (ApplySettingText(def, model_, text)) continue;
      junk_.push_back(def.name);
    }
    ApplySettingText(def, model_, fallback);
  }

  if (!junk_.empty()) {
    std::string names;
    for (const std::string& n : junk_) names += (names.empty() ? "" : ", ") + n;
    report("Settings that could not be read were given their defaults: " + names + ".");
  }
  if (!store_.checkWritable())
    report(store_.lastError() + " Changes to the settings in this run will not be kept.");
  store_.clearError();
}

bool WindowSettings::SaveToRegistry() {
  problems_.clear();
  // With saving switched off nothing is written, and that counts as success.
  if (!model_.bSaveSettings) return true;
  std::vector<std::pair<std::string, std::string>> values;
  for (const SettingDef& def : SettingsSchema()) {
    if (def.flags & SettingDef::kReadOnly) continue;
    if (def.kind == SettingKind::Rows) {
      const auto& rows = *std::get<std::vector<std::string>*>(def.field(model_));
      for (std::size_t row = 0; row < rows.size(); ++row)
        values.emplace_back(SettingRowName(def, static_cast<int>(row)), rows[row]);
    } else if (def.kind == SettingKind::Fireup) {
      values.emplace_back(def.name,
                          SettingsStore::encodeInt(*std::get<int64_t*>(def.field(model_))));
    } else {
      values.emplace_back(def.name, SettingText(def, model_));
    }
  }
  store_.clearError();
  if (store_.RegWriteStringsS(kSettingsSeed, kSettingsBase, kSettingsSection, kSettingsUser,
                              values))
    return true;
  const std::string text = "The settings could not be saved. " + store_.lastError();
  problems_.push_back(text);
  if (window_) window_->ShowMessage(text);
  return false;
}

}  // namespace tarn
