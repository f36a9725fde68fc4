#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdlib>

namespace tarn::platform {

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// QSettings splits keys at either slash; a registry path keeps its parts in
// one flat section, and a value name stays one key.
QString flatKey(const std::string& s) {
  QString r = q(s);
  r.replace(QLatin1Char('\\'), QLatin1Char('.'));
  r.replace(QLatin1Char('/'), QLatin1Char('.'));
  return r;
}

std::string statusText(QSettings::Status status, const std::string& file) {
  if (status == QSettings::FormatError)
    return "The settings file " + file + " has lines that are not settings; they are ignored.";
  return "Cannot read the settings file " + file + "; the settings start from their defaults.";
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath)) {}

std::string SettingsStore::defaultFilePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/tarn/settings.ini";
}

std::string SettingsStore::RegKeyPath(const std::string& Base, const std::string& Section,
                                      const std::string& User) {
  std::string path = Base.empty() ? std::string("software\\dummy\\dummy") : Base;
  if (!Section.empty()) path += "\\_" + Section;
  if (!User.empty()) path += "\\_users\\" + User;
  return path;
}

std::vector<std::string> SettingsStore::fallbackKeys(const std::string& Base,
                                                     const std::string& Section,
                                                     const std::string& User) {
  return {RegKeyPath(Base, Section, User), RegKeyPath(Base, {}, User),
          RegKeyPath(Base, Section, {}), RegKeyPath(Base, {}, {})};
}

std::string SettingsStore::sectionOf(const std::string& KeyPath) {
  return flatKey(KeyPath).toStdString();
}

bool SettingsStore::RegTryReadString(const std::string& KeyPath, const std::string& Name,
                                     std::string& Result) const {
  QSettings settings(q(filePath_), QSettings::IniFormat);
  // A file with malformed lines still gives the values it holds in good
  // form (checkReadable() tells of the rest); one that cannot be read gives
  // none.
  if (settings.status() == QSettings::AccessError) {
    lastError_ = statusText(settings.status(), filePath_);
    return false;
  }
  settings.beginGroup(flatKey(KeyPath));
  const QString key = flatKey(Name);
  if (!settings.contains(key)) return false;
  // A hand-written value with commas and no quotes reads as a list; it is
  // one text to us.
  const QVariant value = settings.value(key);
  Result = value.typeId() == QMetaType::QStringList
               ? value.toStringList().join(QStringLiteral(", ")).toStdString()
               : value.toString().toStdString();
  return true;
}

std::string SettingsStore::RegReadString(const std::string& Base, const std::string& Section,
                                         const std::string& Name, const std::string& User,
                                         const std::string& Default) const {
  return RegReadStringS(0, Base, Section, Name, User, Default);
}

bool SettingsStore::decodeInt(const std::string& Text, int64_t& Value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
  bool hex = false;
  if (i < Text.size() && Text[i] == '$') hex = true, ++i;
  if (i >= Text.size()) return false;
  uint64_t v = 0;
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    const uint64_t radix = hex ? 16 : 10;
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / radix) return false;
    v = v * radix + static_cast<uint64_t>(d);
  }
  // Hexadecimal is the stored two's complement form; decimal must fit.
  if (!hex && v > (negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX})) return false;
  Value = static_cast<int64_t>(negative ? ~v + 1 : v);
  return true;
}

std::string SettingsStore::encodeInt(int64_t Value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(17, '0');
  s[0] = '$';
  auto v = static_cast<uint64_t>(Value);
  for (int i = 16; i >= 1; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return s;
}

int64_t SettingsStore::readIntFrom(const std::string& Text, const std::string& Name,
                                   int64_t Default) const {
  if (Text.empty()) return Default;
  int64_t v;
  if (decodeInt(Text, v)) return v;
  malformed_.push_back(Name);
  return Default;
}

int64_t SettingsStore::RegReadInt(const std::string& Base, const std::string& Section,
                                  const std::string& Name, const std::string& User,
                                  int64_t Default) const {
  return RegReadIntS(0, Base, Section, Name, User, Default);
}

bool SettingsStore::RegReadBool(const std::string& Base, const std::string& Section,
                                const std::string& Name, const std::string& User,
                                bool Default) const {
  return RegReadBoolS(0, Base, Section, Name, User, Default);
}

bool SettingsStore::writeValues(const std::string& KeyPath, const std::vector<Write>& Writes) {
  QSettings settings(q(filePath_), QSettings::IniFormat);
  settings.beginGroup(flatKey(KeyPath));
  for (const Write& w : Writes) {
    settings.remove(flatKey(w.plainName));
    settings.setValue(flatKey(w.storedName), q(w.value));
  }
  settings.endGroup();
  settings.sync();
  // A format error is the read's; the file has been written afresh.
  if (settings.status() == QSettings::AccessError) {
    lastError_ = "Cannot write the settings file " + filePath_ + ".";
    return false;
  }
  return true;
}

bool SettingsStore::RegWriteString(const std::string& Base, const std::string& Section,
                                   const std::string& Name, const std::string& User,
                                   const std::string& Value) {
  return writeValues(RegKeyPath(Base, Section, User), {{Name, Name, Value}});
}

bool SettingsStore::RegWriteInt(const std::string& Base, const std::string& Section,
                                const std::string& Name, const std::string& User, int64_t Value) {
  return RegWriteString(Base, Section, Name, User, encodeInt(Value));
}

bool SettingsStore::RegWriteBool(const std::string& Base, const std::string& Section,
                                 const std::string& Name, const std::string& User, bool Value) {
  return RegWriteInt(Base, Section, Name, User, Value ? -1 : 0);
}

bool SettingsStore::RegDeleteBaseKey(const std::string& Base) {
  const QString base = flatKey(RegKeyPath(Base, {}, {}));
  QSettings settings(q(filePath_), QSettings::IniFormat);
  for (const QString& group : settings.childGroups()) {
    if (group == base || group.startsWith(base + QLatin1Char('.'))) settings.remove(group);
  }
  settings.sync();
  // A format error is the read's; the file has been written afresh.
  if (settings.status() == QSettings::AccessError) {
    lastError_ = "Cannot write the settings file " + filePath_ + ".";
    return false;
  }
  return true;
}

std::string SettingsStore::ScrambleName(uint32_t Seed, const std::string& Name) {
  if (Seed == 0) return Name;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Name) {
    const auto b = static_cast<unsigned char>((c ^ Seed) & 0xFF);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      out += static_cast<char>(b);
    } else {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    Seed = (Seed & 0xFFFF) * 36969u + (Seed >> 16);
  }
  return out;
}

bool SettingsStore::RegTryReadStringS(uint32_t Seed, const std::string& KeyPath,
                                      const std::string& Name, std::string& Result) const {
  return RegTryReadString(KeyPath, Name, Result) ||
         (Seed != 0 && RegTryReadString(KeyPath, ScrambleName(Seed, Name), Result));
}

std::string SettingsStore::RegReadStringS(uint32_t Seed, const std::string& Base,
                                          const std::string& Section, const std::string& Name,
                                          const std::string& User,
                                          const std::string& Default) const {
  std::string result;
  for (const std::string& key : fallbackKeys(Base, Section, User)) {
    if (RegTryReadStringS(Seed, key, Name, result)) return result;
  }
  return Default;
}

int64_t SettingsStore::RegReadIntS(uint32_t Seed, const std::string& Base,
                                   const std::string& Section, const std::string& Name,
                                   const std::string& User, int64_t Default) const {
  return readIntFrom(RegReadStringS(Seed, Base, Section, Name, User, {}), Name, Default);
}

bool SettingsStore::RegReadBoolS(uint32_t Seed, const std::string& Base, const std::string& Section,
                                 const std::string& Name, const std::string& User,
                                 bool Default) const {
  return RegReadIntS(Seed, Base, Section, Name, User, Default ? -1 : 0) != 0;
}

bool SettingsStore::RegWriteStringS(uint32_t Seed, const std::string& Base,
                                    const std::string& Section, const std::string& Name,
                                    const std::string& User, const std::string& Value) {
  return writeValues(RegKeyPath(Base, Section, User), {{ScrambleName(Seed, Name), Name, Value}});
}

bool SettingsStore::RegWriteStringsS(
    uint32_t Seed, const std::string& Base, const std::string& Section, const std::string& User,
    const std::vector<std::pair<std::string, std::string>>& Values) {
  std::vector<Write> writes;
  writes.reserve(Values.size());
  for (const auto& [name, value] : Values)
    writes.push_back({ScrambleName(Seed, name), name, value});
  return writeValues(RegKeyPath(Base, Section, User), writes);
}

bool SettingsStore::RegWriteIntS(uint32_t Seed, const std::string& Base, const std::string& Section,
                                 const std::string& Name, const std::string& User, int64_t Value) {
  return RegWriteStringS(Seed, Base, Section, Name, User, encodeInt(Value));
}

bool SettingsStore::RegWriteBoolS(uint32_t Seed, const std::string& Base,
                                  const std::string& Section, const std::string& Name,
                                  const std::string& User, bool Value) {
  return RegWriteIntS(Seed, Base, Section, Name, User, Value ? -1 : 0);
}

bool SettingsStore::checkReadable() const {
  const QFileInfo info(q(filePath_));
  if (!info.exists()) return true;
  QFile file(q(filePath_));
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    lastError_ = statusText(QSettings::AccessError, filePath_);
    return false;
  }
  file.close();
  QSettings settings(q(filePath_), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) {
    lastError_ = statusText(settings.status(), filePath_);
    return false;
  }
  return true;
}

bool SettingsStore::checkWritable() const {
  const QFileInfo info(q(filePath_));
  const QString folder = info.absolutePath();
  const QFileInfo folderInfo(folder);
  const bool ok = info.exists() ? (info.isFile() && info.isWritable())
                                : (QDir().mkpath(folder) && QFileInfo(folder).isDir() &&
                                   QFileInfo(folder).isWritable());
  (void)folderInfo;
  if (!ok) lastError_ = "Cannot write the settings file " + filePath_ + ".";
  return ok;
}

}  // namespace tarn::platform
