#include "platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "software\\Halvenor\\Vovodiz Z80";

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_settings_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/tarn/settings.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  void writeFile(const std::string& text) {
    fs::create_directories(dir_ + "/tarn");
    std::ofstream(file_) << text;
  }
  std::string dir_, file_;
};

TEST_F(SettingsStoreTest, DefaultPathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(SettingsStore::defaultFilePath(), dir_ + "/tarn/settings.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStore::defaultFilePath(),
            std::string(std::getenv("HOME")) + "/.config/tarn/settings.ini");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(SettingsStoreTest, KeyPathsAndTheirFallbackOrder) {
  EXPECT_EQ(SettingsStore::RegKeyPath(kBase, "v1.00", "App"), kBase + "\\_v1.00\\_users\\App");
  EXPECT_EQ(SettingsStore::RegKeyPath(kBase, "", ""), kBase);
  EXPECT_EQ(SettingsStore::RegKeyPath("", "", ""), "software\\dummy\\dummy");
  const auto keys = SettingsStore::fallbackKeys(kBase, "v1.00", "App");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[1], kBase + "\\_users\\App");
  EXPECT_EQ(keys[2], kBase + "\\_v1.00");
  EXPECT_EQ(keys[3], kBase);
}

TEST_F(SettingsStoreTest, RoundTripOfEveryKind) {
  SettingsStore store(file_);
  ASSERT_TRUE(store.RegWriteString(kBase, "v1.00", "eCPM_Path", "App", "a, b; c\r\nline 2"));
  ASSERT_TRUE(store.RegWriteInt(kBase, "v1.00", "FormLeft", "App", -2));
  ASSERT_TRUE(store.RegWriteBool(kBase, "v1.00", "bAllowNoises", "App", true));
  SettingsStore again(file_);
  EXPECT_EQ(again.RegReadString(kBase, "v1.00", "eCPM_Path", "App", "x"), "a, b; c\r\nline 2");
  EXPECT_EQ(again.RegReadInt(kBase, "v1.00", "FormLeft", "App", 7), -2);
  EXPECT_TRUE(again.RegReadBool(kBase, "v1.00", "bAllowNoises", "App", false));
  EXPECT_EQ(again.RegReadInt(kBase, "v1.00", "Missing", "App", 7), 7);
  EXPECT_EQ(SettingsStore::encodeInt(-1), "$FFFFFFFFFFFFFFFF");
  EXPECT_EQ(SettingsStore::encodeInt(0), "$0000000000000000");
  EXPECT_TRUE(again.lastError().empty());
}

TEST_F(SettingsStoreTest, ReadsFallFromTheMostSpecificKeyToTheLeast) {
  SettingsStore store(file_);
  // Each value is present at some keys; the most specific one must win.
  store.RegWriteString(kBase, "", "OnlyBase", "", "base");
  store.RegWriteString(kBase, "v1.00", "SectionOverBase", "", "section");
  store.RegWriteString(kBase, "", "SectionOverBase", "", "base");
  store.RegWriteString(kBase, "", "UserOverSection", "App", "user");
  store.RegWriteString(kBase, "v1.00", "UserOverSection", "", "section");
  store.RegWriteString(kBase, "v1.00", "FullOverAll", "App", "full");
  store.RegWriteString(kBase, "", "FullOverAll", "App", "user");
  store.RegWriteString(kBase, "", "FullOverAll", "", "base");
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {{"OnlyBase", "base"},
               {"SectionOverBase", "section"},
               {"UserOverSection", "user"},
               {"FullOverAll", "full"},
               {"Nowhere", "default"}};
  for (const auto& c : cases)
    EXPECT_EQ(store.RegReadString(kBase, "v1.00", c.name, "App", "default"), c.expected) << c.name;
}

TEST_F(SettingsStoreTest, HandWrittenIntegersAndJunk) {
  writeFile(
      "[software.Halvenor.Vovodiz%20Z80]\n"
      "Dec=42\nHex=$2A\nJunk=abc\nNeg=-5\nEmpty=\nTooBig=99999999999999999999\n"
      "Commas=a, b,c\n");
  SettingsStore store(file_);
  const struct {
    const char* name;
    int64_t expected;
  } cases[] = {{"Dec", 42}, {"Hex", 42}, {"Junk", 9}, {"Neg", -5}, {"Empty", 9}, {"TooBig", 9}};
  for (const auto& c : cases)
    EXPECT_EQ(store.RegReadInt(kBase, "v1.00", c.name, "App", 9), c.expected) << c.name;
  EXPECT_EQ(store.malformedValues(), (std::vector<std::string>{"Junk", "TooBig"}));
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "Commas", "App", ""), "a, b, c");
}

TEST_F(SettingsStoreTest, DeletingTheBaseKeyRemovesItsSubkeysOnly) {
  SettingsStore store(file_);
  store.RegWriteString(kBase, "v1.00", "A", "App", "1");
  store.RegWriteString(kBase, "", "B", "", "2");
  store.RegWriteString("software\\Halvenor\\Qel Globals", "v1.00", "C", "Low Security", "3");
  ASSERT_TRUE(store.RegDeleteBaseKey(kBase));
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "A", "App", "-"), "-");
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "B", "App", "-"), "-");
  EXPECT_EQ(
      store.RegReadString("software\\Halvenor\\Qel Globals", "v1.00", "C", "Low Security", "-"),
      "3");
}

TEST_F(SettingsStoreTest, ScrambledNames) {
  EXPECT_EQ(SettingsStore::ScrambleName(0, "FormLeft"), "FormLeft");
  const std::string s = SettingsStore::ScrambleName(12345, "FormLeft");
  EXPECT_NE(s, "FormLeft");
  EXPECT_EQ(s, SettingsStore::ScrambleName(12345, "FormLeft"));
  SettingsStore store(file_);
  // Seed 0: the write deletes the plain name and writes it again.
  store.RegWriteStringS(0, kBase, "v1.00", "X", "App", "zero");
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "X", "App", "-"), "zero");
  // Another seed: written scrambled, the plain value removed, read back either way.
  store.RegWriteString(kBase, "v1.00", "Y", "App", "plain");
  store.RegWriteStringS(777, kBase, "v1.00", "Y", "App", "hidden");
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "Y", "App", "-"), "-");
  EXPECT_EQ(store.RegReadStringS(777, kBase, "v1.00", "Y", "App", "-"), "hidden");
}

TEST_F(SettingsStoreTest, PythonConfigParserReadsTheFile) {
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  SettingsStore store(file_);
  store.RegWriteInt(kBase, "v1.00", "FormLeft", "App", 16);
  store.RegWriteString(kBase, "v1.00", "eCPM_Path", "App", "cpm_drive.bin");
  const std::string script = dir_ + "/read.py";
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.RawConfigParser()\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1])\n"
                           "s = c['software.Halvenor.Vovodiz%20Z80._v1.00._users.App']\n"
                           "print(s['FormLeft'] + ' ' + s['eCPM_Path'])\n";
  const std::string out = dir_ + "/out.txt";
  ASSERT_EQ(std::system(("python3 " + script + " " + file_ + " > " + out).c_str()), 0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  EXPECT_EQ(text.str(), "$0000000000000010 cpm_drive.bin\n");
}

TEST_F(SettingsStoreTest, AnUnwritableFolderIsReported) {
  // A plain file where the configuration folder should be: no one, not even
  // root, can create the settings folder below it.
  std::ofstream(dir_ + "/blocked") << "x";
  SettingsStore store(dir_ + "/blocked/tarn/settings.ini");
  EXPECT_FALSE(store.checkWritable());
  EXPECT_FALSE(store.RegWriteString(kBase, "v1.00", "A", "App", "1"));
  EXPECT_NE(store.lastError().find("blocked/tarn/settings.ini"), std::string::npos);
  EXPECT_EQ(store.RegReadString(kBase, "v1.00", "A", "App", "def"), "def");
}

TEST_F(SettingsStoreTest, AReadOnlyFolderIsReported) {
  fs::create_directories(dir_ + "/tarn");
  fs::permissions(dir_ + "/tarn", fs::perms::owner_read | fs::perms::owner_exec);
  if (access((dir_ + "/tarn").c_str(), W_OK) == 0)
    GTEST_SKIP() << "running with rights that ignore modes";
  SettingsStore store(file_);
  EXPECT_TRUE(store.checkReadable());
  EXPECT_FALSE(store.checkWritable());
  EXPECT_FALSE(store.RegWriteBool(kBase, "v1.00", "A", "App", true));
}

TEST_F(SettingsStoreTest, AFolderInPlaceOfTheFileIsUnreadable) {
  fs::create_directories(file_);
  SettingsStore store(file_);
  EXPECT_FALSE(store.checkReadable());
  EXPECT_EQ(store.RegReadInt(kBase, "v1.00", "A", "App", 3), 3);
}

}  // namespace
}  // namespace tarn::platform
