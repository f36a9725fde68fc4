// Start-up time of the program with a 200,000-line source on the command
// line: from the process start until its window is shown and painted (the
// program's TARN_QUIT_WHEN_READY mode prints that moment and quits). The
// reference, measured in the same run, is a bare Qt main window with one
// plain-text editor started the same way (this program in --reference mode).
//
//   startup_bench PATH/TO/tarn [RUNS]
//
// Runs under the platform Qt chooses (QT_QPA_PLATFORM); with no display set,
// offscreen.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int reference() {
  int argc = 1;
  char name[] = "startup_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMainWindow w;
  auto* edit = new QPlainTextEdit(&w);
  w.setCentralWidget(edit);
  w.resize(1280, 900);
  w.show();
  QTimer::singleShot(0, [&] {
    w.grab();
    app.quit();
  });
  return app.exec();
}

// Wall time of one run of the command, in milliseconds.
double timed(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_bench: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--reference") return reference();
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_bench PATH/TO/tarn [RUNS]\n");
    return 2;
  }
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A fresh configuration each run: a first start, no recent files.
  const std::string dir = std::filesystem::temp_directory_path() / "tarn_startup_bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("TARN_QUIT_WHEN_READY", "1", 1);
  const std::string source = dir + "/big.asm";
  {
    std::ofstream out(source);
    out << " org $8000\n";
    for (int i = 1; i < 200000; ++i)
      out << "Label" << i << "            ld a,(ix+" << (i % 100) << ")   ; line " << i << "\n";
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<double> program, bare;
  for (int r = 0; r < runs; ++r) {
    bare.push_back(timed({self, "--reference"}));
    program.push_back(timed({argv[1], source}));
  }
  const double p = median(program), b = median(bare);
  std::printf("start-up with a 200,000-line source: %.0f ms (median of %d)\n", p, runs);
  std::printf("bare Qt window with an empty editor: %.0f ms\n", b);
  std::printf("ratio: %.2f\n", p / b);
  std::filesystem::remove_all(dir);
  return 0;
}
