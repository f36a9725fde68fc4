// The link host against an independent agent (tests/link/pty_agent.py) over
// a pty pair made by socat: bytes really cross a serial line, in pieces as
// the kernel delivers them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "LinkTestSupport.h"

// POSIX leaves this declaration to the program; spawn passes it on so that the children inherit
// the environment.
extern char** environ;

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class PtyEnvironment : public RecordingEnvironment {
 public:
  void serialWrite(const uint8_t* bytes, std::size_t count) override {
    // write may take only part of the bytes, so the loop goes on with the rest.
    while (count > 0) {
      const ssize_t n = ::write(fd, bytes, count);
      if (n <= 0) return;
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
  }
  int fd = -1;
};

// Returns the child's pid, or -1 if it could not be started. argv points into args, and args[0]
// must be a full path, as posix_spawn does not search PATH.
pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

class PtyRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/socat") || !fs::exists("/usr/bin/python3"))
      GTEST_SKIP() << "socat or python3 missing";
    // The pid in the name keeps test runs at the same time apart.
    dir_ = fs::temp_directory_path() / ("tarn-link-pty-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    socat_ = spawn({"/usr/bin/socat", "pty,raw,echo=0,link=" + (dir_ / "host").string(),
                    "pty,raw,echo=0,link=" + (dir_ / "agent").string()});
    ASSERT_GT(socat_, 0);
    // socat makes the two links some time after it starts, so wait for both, up to 500 * 10 ms = 5
    // s.
    for (int i = 0; i < 500 && !(fs::exists(dir_ / "host") && fs::exists(dir_ / "agent")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(dir_ / "host"));
    agent_ = spawn({"/usr/bin/python3", std::string(TARN_SOURCE_DIR) + "/tests/link/pty_agent.py",
                    (dir_ / "agent").string()});
    ASSERT_GT(agent_, 0);
    // O_NONBLOCK lets read return at once when nothing has arrived, so runUntil can keep the
    // host's timers going.
    env.fd = ::open((dir_ / "host").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(env.fd, 0);
    termios t{};
    tcgetattr(env.fd, &t);
    // Without raw mode the terminal layer could echo, translate or act on bytes of a frame.
    cfmakeraw(&t);
    tcsetattr(env.fd, TCSANOW, &t);
  }
  // Runs after a skipped or failed SetUp too, so the -1 values mark what was never opened or
  // started.
  void TearDown() override {
    if (env.fd >= 0) ::close(env.fd);
    for (pid_t pid : {agent_, socat_}) {
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Feeds the host what arrives and lets time pass, until done() or 10 s.
  bool runUntil(const std::function<bool()>& done) {
    auto last = std::chrono::steady_clock::now();
    const auto limit = last + std::chrono::seconds(10);
    while (!done()) {
      uint8_t buffer[512];
      const ssize_t n = ::read(env.fd, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) link.Torvex_ReceiveByte(buffer[i]);
      const auto now = std::chrono::steady_clock::now();
      if (now > limit) return false;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      // A pass shorter than 1 ms is cut to 0; leaving last alone lets such passes add up instead
      // of being lost.
      if (ms > 0) {
        link.Torvex_Tick(static_cast<int32_t>(ms));
        last = now;
      }
      if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Nothing is queued and no reply is awaited, so the whole transfer has ended.
  bool idle() const { return link.XferData.empty() && !link.replyTimerRunning(); }

  PtyEnvironment env;
  TorvexLink link{env};
  fs::path dir_;
  pid_t socat_ = -1;
  pid_t agent_ = -1;
};

TEST_F(PtyRoundTrip, IdentifyModifyDumpLoadAndSave) {
  link.Torvex_Command("?");
  ASSERT_TRUE(runUntil([&] { return env.console.find("\r\n", 0) != std::string::npos; }));
  EXPECT_EQ(env.console.substr(0, 16), "Torvex pty agent");
  env.console.clear();

  link.Torvex_Command("m 9000 11 A6 [A7]2 \"Z\"");
  ASSERT_TRUE(runUntil([&] { return env.console.find("m 009005") != std::string::npos; }));
  env.console.clear();
  link.Torvex_Command("t 9000");
  ASSERT_TRUE(runUntil([&] { return !env.console.empty(); }));
  EXPECT_EQ(env.console.substr(2, 24), "009000 11 A6 A7 A7 5A 00");
  link.Torvex_Key(27);

  Bytes data(1000);
  // i * 37 alone would repeat every 256 bytes; adding i / 7 breaks the repeat, so that a block
  // stored in the wrong place shows up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + i / 7);
  // Forty bytes in a row that all need escaping make frames much longer than their data.
  for (std::size_t i = 0; i < 40; ++i) data[300 + i] = i % 2 ? 0xA6 : 0xA7;
  const fs::path in = dir_ / "in.bin";
  const fs::path out = dir_ / "out.bin";
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // 3E8 is 1000, the size of data.
  link.Torvex_Command("< 4000 3E8 " + in.string());
  ASSERT_TRUE(runUntil([&] { return idle(); }));
  link.Torvex_Command("> 4000 3E8 " + out.string());
  // Being idle does not show that the file was written, so its existence is checked as well.
  ASSERT_TRUE(runUntil([&] { return idle() && fs::exists(out); }));
  std::ifstream file(out, std::ios::binary);
  const Bytes saved{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(saved, data);
}

}  // namespace
}  // namespace tarn
