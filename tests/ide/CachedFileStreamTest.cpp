#include "ide/CachedFileStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace tarn {
namespace {

namespace fs = std::filesystem;

class CachedFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarn_stream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // 100 bytes 0, 1, ..., 99.
    std::vector<char> bytes(100);
    std::iota(bytes.begin(), bytes.end(), 0);
    std::ofstream(path("in.bin"), std::ios::binary).write(bytes.data(), 100);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string contents(const std::string& name) const {
    std::stringstream s;
    s << std::ifstream(path(name), std::ios::binary).rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(CachedFileStreamTest, ReadsAcrossCacheBoundaries) {
  TReadOnlyCachedFileStream in(path("in.bin"), 32);
  EXPECT_EQ(in.CacheSize(), 32);
  EXPECT_EQ(in.GetFileSize(), 100);
  uint8_t buf[100] = {};
  // One byte a time over several cache fills, then a long read spanning them.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(in.Read(buf, 1), 1);
    ASSERT_EQ(buf[0], i);
  }
  ASSERT_EQ(in.Read(buf, 50), 50);
  EXPECT_EQ(buf[0], 40);
  EXPECT_EQ(buf[49], 89);
  EXPECT_EQ(in.LastError(), 0u);
  // At the end: fewer bytes, and the end-of-file error.
  EXPECT_EQ(in.Read(buf, 20), 10);
  EXPECT_EQ(buf[9], 99);
  EXPECT_EQ(in.LastError(), kErrorHandleEof);
  EXPECT_EQ(in.Read(buf, 1), 0);
}

TEST_F(CachedFileStreamTest, AlignedCacheAndViewWindow) {
  TReadOnlyCachedFileStream in(path("in.bin"), 32);
  in.UseAlignedCache = true;
  in.Seek(5, TSeekOrigin::soBeginning);
  uint8_t b = 0;
  ASSERT_EQ(in.Read(&b, 1), 1);
  EXPECT_EQ(b, 5);
  in.SetViewWindow(10, 20);
  EXPECT_EQ(in.GetFileSize(), 20);
  EXPECT_EQ(in.Seek(-1, TSeekOrigin::soEnd), 19);
  ASSERT_EQ(in.Read(&b, 1), 1);
  EXPECT_EQ(b, 29);
  EXPECT_THROW(in.SetViewWindow(90, 20), EStreamError);
  EXPECT_THROW(in.SetViewWindow(-1, 2), EStreamError);
  EXPECT_THROW(in.Write(&b, 1), EStreamError);  // a read-only stream
  // With the cache disabled reads go straight to the file.
  in.DisableStreamReadCache();
  in.Seek(0, TSeekOrigin::soBeginning);
  uint8_t two[2];
  ASSERT_EQ(in.Read(two, 2), 2);
  EXPECT_EQ(two[1], 11);
}

TEST_F(CachedFileStreamTest, MissingFileIsNamed) {
  try {
    TReadOnlyCachedFileStream in(path("missing.bin"));
    FAIL() << "no error";
  } catch (const EStreamError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open " + path("missing.bin") + ".  ", 0), 0u)
        << e.what();
  }
  EXPECT_THROW(TWriteCachedFileStream(dir_ + "/no/such/folder.bin"), EStreamError);
}

TEST_F(CachedFileStreamTest, WritesFlushAtCacheBoundariesAndOnClose) {
  TWriteCachedFileStream out(path("out.bin"), 4);
  const char text[] = "abcdefghij";
  out.Write(text, 10);
  // Two full caches went out; the last two bytes are still cached.
  EXPECT_EQ(contents("out.bin"), "abcdefgh");
  EXPECT_EQ(out.GetFileSize(), 10);
  // Seeking back inside the written range and overwriting.
  out.Seek(1, TSeekOrigin::soBeginning);
  out.Write("XY", 2);
  // Reading back sees everything, cached or not.
  out.Seek(0, TSeekOrigin::soBeginning);
  char back[10] = {};
  ASSERT_EQ(out.Read(back, 10), 10);
  EXPECT_EQ(std::string(back, 10), "aXYdefghij");
  // A gap past the end: the system fills it with zeros.
  out.Seek(12, TSeekOrigin::soBeginning);
  out.Write("Z", 1);
  out.Close();
  EXPECT_EQ(contents("out.bin"), std::string("aXYdefghij\0\0Z", 13));
  EXPECT_THROW(out.Write("x", 1), EStreamError);  // closed
}

TEST_F(CachedFileStreamTest, AWriteErrorNamesTheFileOnAnExplicitClose) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TWriteCachedFileStream out("/dev/full", 16);
  out.Write("12345678", 8);  // fits the cache: nothing written yet
  try {
    out.Close();
    FAIL() << "the lost bytes went unreported";
  } catch (const EStreamError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("FileWrite failed for /dev/full.  ", 0), 0u) << e.what();
  }
}

TEST_F(CachedFileStreamTest, WritesAnExportInOnePass) {
  // The memory export writes with a 65,280-byte cache; a file larger than it
  // comes back intact.
  std::vector<uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  {
    TWriteCachedFileStream out(path("big.bin"), 65280);
    for (uint8_t b : data) out.Write(&b, 1);
    out.Close();
  }
  TReadOnlyCachedFileStream in(path("big.bin"), 32);
  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(in.Read(back.data(), static_cast<int64_t>(back.size())), 200000);
  EXPECT_EQ(back, data);
}

}  // namespace
}  // namespace tarn
