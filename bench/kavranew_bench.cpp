// The interactive disassembler's update over a whole 64 KB range (it runs on
// every keystroke in a TYPE, COMMENT or offset cell, so it has to stay well
// under a frame or two: the target is 50 ms). The image is the 48K Spectrum
// ROM four times over when the shared ROMs are there, else a fixed
// pseudo-random fill. The reference, measured in the same run, is the bare
// decoder over the same bytes with plain-number labels and no grid.
// Prints the best of several rounds of each and their ratio.
//
//   kavranew_bench [ROUNDS]   (default 9)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "disasm/KavraNew.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "window/HeadlessWindow.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::vector<uint8_t> makeImage() {
  const std::string rom = std::string(TARN_SHARED_DIR) + "/roms/48.rom";
  std::ifstream f(rom, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> image;
  if (bytes.size() == 0x4000) {
    std::printf("image: %s four times\n", rom.c_str());
    for (int i = 0; i < 4; ++i) image.insert(image.end(), bytes.begin(), bytes.end());
    return image;
  }
  std::printf("image: pseudo-random bytes\n");
  uint32_t x = 12345;
  for (int i = 0; i < 0x10000; ++i) {
    x = x * 1103515245u + 12345u;
    image.push_back(static_cast<uint8_t>(x >> 16));
  }
  return image;
}

int run(int rounds) {
  const std::vector<uint8_t> image = makeImage();
  auto memory = std::make_unique<MemoryImage>();
  HeadlessWindow window;
  window.model().combMachineType = 5;
  memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(5));
  memory->ResetMemoryMap(window.model(), &window);
  for (uint32_t a = 0; a < 0x10000; ++a)
    memory->MemCells[memory->MapAddressToCell(a)].Value = image[a];

  auto tool = std::make_unique<KavraNew>(*memory);
  tool->options.eKavraNewStart = "0";
  tool->options.eKavraNewLength = "FFFF";  // cut to the whole 64 KB
  auto t = Clock::now();
  tool->KavraNewInit();
  tool->btnKavraNewLoadClick();
  std::printf("initialisation and Load/Reset: %.1f ms, range %04X+%X\n", since(t),
              tool->KavraNewStart, tool->KavraNewLength);

  double update = 1e30, decode = 1e30;
  std::size_t instructions = 0;
  for (int r = 0; r < rounds; ++r) {
    t = Clock::now();
    tool->KavraNewUpdate();
    update = std::min(update, since(t));

    t = Clock::now();
    KavraNewPlainLabels plain;
    std::string text;
    std::size_t n = 0, sum = 0;
    for (int32_t a = 0; a < 0x10000;) {
      int length = 1, flags = 0, target = -1;
      KavraNewDecodeAt(*memory, plain, 0, a, text, length, flags, target);
      sum += text.size();
      a += length;
      ++n;
    }
    decode = std::min(decode, since(t));
    instructions = n + (sum == 0 ? 1 : 0);
  }
  std::printf("instructions: %zu\n", instructions);
  std::printf("update over 64 KB:        %8.2f ms (target < 50 ms)\n", update);
  std::printf("bare decoder (reference): %8.2f ms\n", decode);
  std::printf("ratio update / decoder:   %8.2f\n", update / decode);
  return update < 50 ? 0 : 1;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  return tarn::run(rounds);
}
