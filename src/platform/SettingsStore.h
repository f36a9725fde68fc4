#pragma once
// The per-user settings store. Values live in one INI file per user (by
// default "tarn/settings.ini" in the user's configuration folder); a key path
// such as "software\Halvenor\Vovodiz Z80\_v1.00\_users\App" is one section of
// that file, written with "." for each "\" so that the file stays flat and a
// person can read and edit it. Reads fall back from the most specific key to
// the least, so values written for one user or section override shared ones.
//
// Every operation opens the file afresh; nothing is cached between calls, so
// a hand edit made while the program runs is seen by the next read.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarn::platform {

class SettingsStore {
 public:
  // Path of the INI file; the default is defaultFilePath().
  explicit SettingsStore(std::string filePath = defaultFilePath());

  // $XDG_CONFIG_HOME/tarn/settings.ini, else ~/.config/tarn/settings.ini.
  static std::string defaultFilePath();
  const std::string& filePath() const { return filePath_; }

  // Key paths ---------------------------------------------------------------
  static std::string RegKeyPath(const std::string& Base, const std::string& Section,
                                const std::string& User);
  // The four keys a read tries, most specific first: full, user only, section
  // only, base. An empty base stands for "software\dummy\dummy".
  static std::vector<std::string> fallbackKeys(const std::string& Base, const std::string& Section,
                                               const std::string& User);
  // The INI section that holds a key path.
  static std::string sectionOf(const std::string& KeyPath);

  // Plain-name family ---------------------------------------------------------
  bool RegTryReadString(const std::string& KeyPath, const std::string& Name,
                        std::string& Result) const;
  std::string RegReadString(const std::string& Base, const std::string& Section,
                            const std::string& Name, const std::string& User,
                            const std::string& Default) const;
  int64_t RegReadInt(const std::string& Base, const std::string& Section, const std::string& Name,
                     const std::string& User, int64_t Default) const;
  bool RegReadBool(const std::string& Base, const std::string& Section, const std::string& Name,
                   const std::string& User, bool Default) const;
  // Writes at the full key only. False when the file cannot be written (the
  // reason is in lastError()).
  bool RegWriteString(const std::string& Base, const std::string& Section, const std::string& Name,
                      const std::string& User, const std::string& Value);
  bool RegWriteInt(const std::string& Base, const std::string& Section, const std::string& Name,
                   const std::string& User, int64_t Value);
  bool RegWriteBool(const std::string& Base, const std::string& Section, const std::string& Name,
                    const std::string& User, bool Value);
  // Removes the base key with every key below it (its version and user keys).
  bool RegDeleteBaseKey(const std::string& Base);

  // Scrambled-name family ------------------------------------------------------
  static std::string ScrambleName(uint32_t Seed, const std::string& Name);
  bool RegTryReadStringS(uint32_t Seed, const std::string& KeyPath, const std::string& Name,
                         std::string& Result) const;
  std::string RegReadStringS(uint32_t Seed, const std::string& Base, const std::string& Section,
                             const std::string& Name, const std::string& User,
                             const std::string& Default) const;
  int64_t RegReadIntS(uint32_t Seed, const std::string& Base, const std::string& Section,
                      const std::string& Name, const std::string& User, int64_t Default) const;
  bool RegReadBoolS(uint32_t Seed, const std::string& Base, const std::string& Section,
                    const std::string& Name, const std::string& User, bool Default) const;
  bool RegWriteStringS(uint32_t Seed, const std::string& Base, const std::string& Section,
                       const std::string& Name, const std::string& User, const std::string& Value);
  bool RegWriteIntS(uint32_t Seed, const std::string& Base, const std::string& Section,
                    const std::string& Name, const std::string& User, int64_t Value);
  bool RegWriteBoolS(uint32_t Seed, const std::string& Base, const std::string& Section,
                     const std::string& Name, const std::string& User, bool Value);
  // RegWriteStringS of many values at the full key, the file written once.
  bool RegWriteStringsS(uint32_t Seed, const std::string& Base, const std::string& Section,
                        const std::string& User,
                        const std::vector<std::pair<std::string, std::string>>& Values);

  // Encodings -------------------------------------------------------------------
  // "$" and 16 upper-case hexadecimal digits (two's complement).
  static std::string encodeInt(int64_t Value);
  // Decimal, or hexadecimal after "$" (optionally signed); false for any
  // other text, which then leaves Value alone.
  static bool decodeInt(const std::string& Text, int64_t& Value);

  // Health ------------------------------------------------------------------------
  // Empty while every access worked; otherwise what went wrong last.
  const std::string& lastError() const { return lastError_; }
  void clearError() const { lastError_.clear(); }
  // Names of the values read since the last clear whose text was no number
  // (the default was used for them).
  const std::vector<std::string>& malformedValues() const { return malformed_; }
  void clearMalformed() const { malformed_.clear(); }
  // The file can be read (or does not exist yet): false with lastError()
  // set when it is unreadable or not a settings file.
  bool checkReadable() const;
  // The file's folder exists or can be made, and the file can be written.
  bool checkWritable() const;

 private:
  // Each value is written under its stored name after its plain name is
  // removed (they differ for scrambled names).
  struct Write {
    std::string storedName, plainName, value;
  };
  bool writeValues(const std::string& KeyPath, const std::vector<Write>& Writes);
  int64_t readIntFrom(const std::string& Text, const std::string& Name, int64_t Default) const;

  std::string filePath_;
  mutable std::string lastError_;
  mutable std::vector<std::string> malformed_;
};

}  // namespace tarn::platform
