// Disassembler throughput: a 64 KB image (the 48K Spectrum ROM four times
// over when the shared ROMs are there, else a fixed pseudo-random fill) is
// turned into text by the link console's decoder (one line per instruction
// with its address and bytes, written to a file) and by a Kavra run over the
// whole image ("o0", "i10000"), and by z80dasm on the same image, with and
// without its labels, in the same run. Prints the best of several rounds of
// each and the ratios.
//
//   disasm_bench [ROUNDS]   (default 9)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "disasm/Kavra.h"
#include "disasm/LineDisassembler.h"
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
  std::vector<uint8_t> image;
  const std::string rom = std::string(TARN_SHARED_DIR) + "/roms/48.rom";
  std::ifstream f(rom, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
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

// One line per instruction, as the link console lists memory.
double decodeToFile(const std::vector<uint8_t>& image, const std::string& out, std::size_t& lines) {
  const auto t = Clock::now();
  std::string text, all;
  all.reserve(3 << 20);
  LineDisassemblerContext context;
  lines = 0;
  char address[24];
  for (std::size_t pc = 0; pc < image.size();) {
    int length = 0;
    DisassembleOne(static_cast<uint16_t>(pc), length, &image[pc], image.size() - pc, text, context);
    std::snprintf(address, sizeof address, "%04zX ", pc);
    all += address;
    all += text;
    all += '\n';
    pc += static_cast<std::size_t>(length < 1 ? 1 : length);
    ++lines;
  }
  std::ofstream f(out, std::ios::binary);
  f.write(all.data(), static_cast<std::streamsize>(all.size()));
  f.close();
  return since(t);
}

double kavraToFile(Kavra& k, const std::string& out, std::size_t& lines) {
  const auto t = Clock::now();
  k.mDefn.setLines({"o0", "i10000"});
  k.KavraDisassemble();
  std::ofstream f(out, std::ios::binary);
  for (const std::string& l : k.mOutput.lines()) f << l << '\n';
  f.close();
  lines = k.mOutput.count();
  return since(t);
}

double z80dasm(const std::string& args, const std::string& bin, const std::string& out) {
  const std::string cmd = "z80dasm " + args + " -g 0 -o " + out + " " + bin + " 2>/dev/null";
  const auto t = Clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return since(t);
}

template <class F>
double best(int rounds, F f) {
  double b = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const double ms = f();
    if (ms < 0) return -1;
    if (ms < b) b = ms;
  }
  return b;
}

int run(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::vector<uint8_t> image = makeImage();
  const auto dir = std::filesystem::temp_directory_path() / "tarn_disasm_bench";
  std::filesystem::create_directories(dir);
  const std::string bin = (dir / "image.bin").string();
  {
    std::ofstream f(bin, std::ios::binary);
    f.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  }

  auto memory = std::make_unique<MemoryImage>();
  HeadlessWindow window;
  window.model().combMachineType = 5;  // flat 64 KB
  memory->MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(5));
  memory->ResetMemoryMap(window.model(), &window);
  for (uint32_t a = 0; a < image.size(); ++a)
    memory->MemCells[memory->MapAddressToCell(a)].Value = image[a];
  auto kavra = std::make_unique<Kavra>(*memory);

  std::size_t decodeLines = 0, kavraLines = 0;
  const double ours =
      best(rounds, [&] { return decodeToFile(image, (dir / "ours.txt").string(), decodeLines); });
  const double kav =
      best(rounds, [&] { return kavraToFile(*kavra, (dir / "kavra.asm").string(), kavraLines); });
  const double ref = best(rounds, [&] { return z80dasm("", bin, (dir / "z80dasm.asm").string()); });
  const double refLabels =
      best(rounds, [&] { return z80dasm("-l", bin, (dir / "z80dasm_l.asm").string()); });

  std::printf("decoder, one line per instruction: %8.2f ms  (%zu lines)\n", ours, decodeLines);
  std::printf("Kavra, two passes with labels:     %8.2f ms  (%zu lines)\n", kav, kavraLines);
  if (ref < 0) {
    std::printf("z80dasm is not installed: no reference\n");
    return 0;
  }
  std::printf("z80dasm:                           %8.2f ms\n", ref);
  std::printf("z80dasm -l (labels):               %8.2f ms\n", refLabels);
  std::printf("ratio z80dasm / decoder:           %8.2f  (above 1: the decoder is faster)\n",
              ref / ours);
  std::printf("ratio z80dasm -l / Kavra:          %8.2f\n", refLabels / kav);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::run(argc, argv);
}
