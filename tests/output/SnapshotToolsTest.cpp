// Our SZX, .z80 and SNA files checked with the emulator utilities: snapdump
// must list each one with the registers and paging we set and with the RAM
// pages of the image, and snapconv must carry each one through the other two
// formats and back to its own without an error and with every page intact.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"

namespace tarn {
namespace {

// Machine list items: 48K, 128K, +2, +3.
constexpr int k48K = 0, k128K = 2, kPlus2 = 4, kPlus3 = 16;

using Pages = std::map<uint32_t, std::vector<uint8_t>>;

// What snapdump printed: "Key: value" lines, the RAM pages it listed.
struct Dump {
  std::map<std::string, std::string> fields;
  std::vector<uint32_t> pages;
  std::string text;

  std::string operator[](const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? "absent" : it->second;
  }
};

Dump parseDump(const std::string& text) {
  Dump d;
  d.text = text;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ram_page_", 0) == 0) {
      d.pages.push_back(static_cast<uint32_t>(std::stoul(line.substr(9))));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(' ', colon + 1);
    d.fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return d;
}

// What a tool said about the file it read. snapconv prints nothing else, so
// every line counts but the warning that any conversion into a format with
// fewer fields gives ("minor/major information loss"); snapdump's own
// messages start with its name.
std::string complaints(const std::string& output, bool everyLine) {
  std::istringstream in(output);
  std::string line, rest;
  while (std::getline(in, line)) {
    if (line.find("information loss during conversion") != std::string::npos) continue;
    if (everyLine || line.rfind("snapdump:", 0) == 0) rest += line + "\n";
  }
  return rest;
}

class SnapshotToolsTest : public WriterFixture {
 protected:
  SnapshotToolsTest() { assembly->driver.registers = &regs; }

  void machine(int listIndex) {
    window.model().combMachineType = listIndex;
    sharedImage().MachineKind = static_cast<uint8_t>(MachineKindFromListIndex(listIndex));
  }
  static bool banked() {
    const uint8_t k = sharedImage().MachineKind;
    return k >= kMachine128K && k <= kMachinePlus3ULAPlus;
  }
  static uint32_t bankAddress(uint32_t n) {
    if (banked()) return Spectrum128BankAddress(sharedImage(), n);
    return n == 5 ? 0x4000 : n == 2 ? 0x8000 : 0xC000;
  }
  static std::vector<uint32_t> ramBanks() {
    if (banked()) return {0, 1, 2, 3, 4, 5, 6, 7};
    return {0, 2, 5};
  }

  // Assembles the register presets and one output directive, then gives
  // every RAM bank its own bytes: a run of the bank number, lone 0xED bytes
  // (the .z80 packing's marker) and a zero tail.
  void assembleWith(const std::string& directive, std::vector<std::string> extra = {}) {
    std::vector<std::string> src = {
        "Tarn_AF equ $1234",    "Tarn_BC equ $5678",     "Tarn_DE equ $9ABC",
        "Tarn_HL equ $DEF0",    "Tarn_IX equ $1357",     "Tarn_IY equ $2468",
        "Tarn_AltAF equ $1122", "Tarn_AltBC equ $3344",  "Tarn_AltDE equ $5566",
        "Tarn_AltHL equ $7788", "Tarn_I equ $3F",        "Tarn_R equ $15",
        "Tarn_IM equ 2",        "Tarn_MEMPTR equ $4321", "Tarn_SP equ $FF00",
        "Tarn_PC equ $8123"};
    src.insert(src.end(), extra.begin(), extra.end());
    src.push_back(" " + directive);
    ASSERT_TRUE(assemble(src)) << (log().empty() ? "" : log().back());
    regs.IFF1 = true;  // no preset reaches these two
    regs.IFF2 = iff2;
    for (uint32_t b : ramBanks()) {
      const uint32_t base = bankAddress(b);
      plant(base, 0x4000, [b, base](uint32_t a) {
        const uint32_t i = a - base;
        if (i < 300) return b;
        if (i % 97 == 0) return 0xEDu;
        if (i > 0x3000) return 0u;
        return (i * 13 + b * 41 + (i >> 7)) & 0xFF;
      });
    }
  }

  // Writes one snapshot of the selected machine with the directive's SP and
  // PC (the SZX takes the register file's, 0xFF00 and 0x8123).
  std::string writeSnapshot(const std::string& format, std::vector<std::string> extra = {}) {
    const std::string file = path("ours." + format);
    const std::string args = format == "z80"   ? ",$7000,$8000"
                             : format == "sna" ? ",$C000,$8000"
                                               : "";
    assembleWith("output_" + format + " \"" + file + "\"" + args, extra);
    OutputContext ctx(*assembly);
    EXPECT_TRUE(WriteAllOutputFiles(ctx));
    return file;
  }

  Pages imagePages() {
    Pages p;
    for (uint32_t b : ramBanks()) p[b] = bytes(bankAddress(b), 0x4000);
    return p;
  }

  Dump snapdump(const std::string& file) {
    std::string out;
    EXPECT_EQ(runCommand("snapdump '" + file + "'", &out), 0) << out;
    EXPECT_EQ(complaints(out, false), "") << "snapdump " << file;
    return parseDump(out);
  }

  // The RAM pages as snapdump -m writes them out.
  Pages dumpedPages(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path where = dir() / ("pages-" + fs::path(file).filename().string());
    fs::remove_all(where);
    fs::create_directories(where);
    std::string out;
    EXPECT_EQ(runCommand("cd '" + where.string() + "' && snapdump -m '" + file + "'", &out), 0)
        << out;
    Pages p;
    for (const auto& e : fs::directory_iterator(where)) {
      const std::string name = e.path().filename().string();
      const std::size_t at = name.find("_ram_page_");
      if (at == std::string::npos) continue;
      p[static_cast<uint32_t>(std::stoul(name.substr(at + 10)))] =
          platform::readWholeFile(e.path().string()).value_or(std::vector<uint8_t>{});
    }
    return p;
  }

  void expectPages(const Pages& got, const Pages& want, const std::string& what) {
    for (const auto& [n, bytes] : want) {
      const auto it = got.find(n);
      if (it == got.end()) {
        ADD_FAILURE() << what << ": RAM page " << n << " is missing";
        continue;
      }
      ASSERT_EQ(it->second.size(), bytes.size()) << what << ": RAM page " << n;
      std::size_t diff = 0;
      while (diff < bytes.size() && it->second[diff] == bytes[diff]) ++diff;
      EXPECT_EQ(diff, bytes.size())
          << what << ": RAM page " << n << " differs first at offset " << diff;
    }
    EXPECT_EQ(got.size(), want.size()) << what << ": number of RAM pages";
  }

  Z80Registers regs;
  bool iff2 = false;
};

// Stores PC where the SNA form pushes it, at SP - 2 in the bank that holds
// that address (the bank paged at 0xC000 being Paged).
void pushPC(Pages& pages, uint16_t sp, uint16_t pc, uint32_t paged) {
  const uint16_t a = static_cast<uint16_t>(sp - 2);
  ASSERT_GE(a, 0x4000) << "the push must land in RAM";
  ASSERT_NE(a & 0x3FFF, 0x3FFF) << "the push must not straddle two banks";
  std::vector<uint8_t>& bank = pages.at(a < 0x8000 ? 5 : a < 0xC000 ? 2 : paged);
  bank[a & 0x3FFF] = static_cast<uint8_t>(pc);
  bank[(a & 0x3FFF) + 1] = static_cast<uint8_t>(pc >> 8);
}

TEST_F(SnapshotToolsTest, SnapdumpListsTheRegistersPagingAndPagesWeWrote) {
  TARN_REQUIRE_TOOL("snapdump");
  struct Case {
    int listIndex;
    std::string format, machine;
    std::map<std::string, std::string> fields;
  };
  // Registers of the register file, as the SZX and SNA forms carry them.
  const std::map<std::string, std::string> file = {
      {"AF", "0x1234"},  {"BC", "0x5678"},  {"DE", "0x9ABC"},  {"HL", "0xDEF0"}, {"AF'", "0x1122"},
      {"BC'", "0x3344"}, {"DE'", "0x5566"}, {"HL'", "0x7788"}, {"IX", "0x1357"}, {"IY", "0x2468"},
      {"I", "0x3F"},     {"R", "0x15"},     {"IM", "2"},       {"IFF1", "1"}};
  const auto with = [](std::map<std::string, std::string> base,
                       const std::map<std::string, std::string>& more) {
    for (const auto& [k, v] : more) base[k] = v;
    return base;
  };
  // The .z80 header's fixed registers; the 128K form differs in DE and IX.
  const std::map<std::string, std::string> z80 = {
      {"PC", "0x8000"}, {"SP", "0x7000"}, {"AF", "0x0054"}, {"BC", "0x8000"}, {"HL", "0x2D2B"},
      {"DE", "0x5CDB"}, {"IX", "0x03D4"}, {"IY", "0x5C3A"}, {"I", "0x3F"},    {"R", "0x74"},
      {"IM", "1"},      {"IFF1", "1"},    {"IFF2", "1"},    {"ULA", "07"}};
  // MEMPTR is left out: readers take the register block's MEMPTR word only
  // from files of format version 1.4 on, and ours are version 1.1.
  const std::map<std::string, std::string> szx = {
      {"PC", "0x8123"}, {"SP", "0xFF00"}, {"IFF2", "0"}, {"ULA", "07"}};
  const Case cases[] = {
      {k48K, "szx", "Spectrum 48K", with(file, szx)},
      {k128K, "szx", "Spectrum 128K", with(file, with(szx, {{"128 mem", "0x13"}}))},
      {kPlus2, "szx", "Spectrum +2", with(file, with(szx, {{"128 mem", "0x13"}}))},
      {kPlus3, "szx", "Spectrum +3",
       with(file, with(szx, {{"128 mem", "0x13"}, {"+3 mem", "0x04"}}))},
      {k48K, "z80", "Spectrum 48K", z80},
      // The 128K form always starts with port 0x7FFD at 0.
      {k128K, "z80", "Spectrum 128K",
       with(z80, {{"DE", "0x5CDA"}, {"IX", "0xFD6C"}, {"128 mem", "0x00"}})},
      {kPlus3, "z80", "Spectrum 128K",
       with(z80, {{"DE", "0x5CDA"}, {"IX", "0xFD6C"}, {"128 mem", "0x00"}})},
      // The reader pops the pushed PC off the 48K form's stack.
      {k48K, "sna", "Spectrum 48K",
       with(file, {{"PC", "0x8000"}, {"SP", "0xC000"}, {"ULA", "00"}})},
      // The 128K form keeps PC both on the stack and in its own field, so SP
      // stays two below the directive's; the format names no model, and the
      // reader takes it for the clone that made it common.
      {k128K, "sna", "Pentagon 128K",
       with(file, {{"PC", "0x8000"}, {"SP", "0xBFFE"}, {"ULA", "00"}, {"128 mem", "0x13"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " of list item " + std::to_string(c.listIndex));
    machine(c.listIndex);
    const std::string f = writeSnapshot(c.format, {"Tarn_P7FFD equ $13", "Tarn_P1FFD equ 4"});
    const Dump d = snapdump(f);
    EXPECT_EQ(d["machine"], c.machine);
    for (const auto& [k, v] : c.fields) EXPECT_EQ(d[k], v) << k << "\n" << d.text;
    EXPECT_EQ(d.pages, ramBanks());

    Pages want = imagePages();
    if (c.format == "sna") pushPC(want, 0xC000, 0x8000, 0x13 & 7);
    expectPages(dumpedPages(f), want, f);
  }
}

TEST_F(SnapshotToolsTest, SnapconvCarriesEachFileThroughTheOtherFormatsAndBack) {
  TARN_REQUIRE_TOOL("snapdump");
  TARN_REQUIRE_TOOL("snapconv");
  struct Case {
    int listIndex;
    std::string format;
  };
  const std::map<std::string, std::vector<std::string>> chains = {{"z80", {"szx", "sna", "z80"}},
                                                                  {"szx", {"sna", "z80", "szx"}},
                                                                  {"sna", {"z80", "szx", "sna"}}};
  // Where each of our files has SP and PC.
  const std::map<std::string, std::pair<uint16_t, uint16_t>> stack = {
      {"z80", {0x7000, 0x8000}}, {"szx", {0xFF00, 0x8123}}, {"sna", {0xC000, 0x8000}}};
  const std::vector<std::string> registers = {"PC", "SP",  "AF", "AF'",  "BC",   "BC'",
                                              "DE", "DE'", "HL", "HL'",  "IX",   "IY",
                                              "I",  "R",   "IM", "IFF1", "IFF2", "128 mem"};
  // The SNA form holds one interrupt flip-flop; SZX keeps both apart, as the
  // listing test shows.
  iff2 = true;
  for (const Case& c : {Case{k48K, "z80"}, Case{k48K, "szx"}, Case{k48K, "sna"}, Case{k128K, "z80"},
                        Case{k128K, "szx"}, Case{k128K, "sna"}}) {
    SCOPED_TRACE(c.format + " of list item " + std::to_string(c.listIndex));
    machine(c.listIndex);
    const bool form128 = c.listIndex == k128K;
    const std::string source =
        writeSnapshot(c.format, form128 ? std::vector<std::string>{"Tarn_P7FFD equ $13"}
                                        : std::vector<std::string>{});
    std::string from = source;
    int hop = 0;
    for (const std::string& to : chains.at(c.format)) {
      const std::string next = path("hop" + std::to_string(++hop) + "." + to);
      std::string out;
      EXPECT_EQ(runCommand("snapconv '" + from + "' '" + next + "'", &out), 0) << out;
      EXPECT_EQ(complaints(out, true), "") << from << " -> " << next;
      from = next;
    }

    const Dump before = snapdump(source), after = snapdump(from);
    for (const std::string& k : registers) EXPECT_EQ(after[k], before[k]) << k;

    // A 48K SNA anywhere on the way leaves PC pushed below SP: ours pushes
    // it, and so does the converter's. Its 128K form is pushed only by ours.
    Pages want = imagePages();
    const auto [sp, pc] = stack.at(c.format);
    if (!form128 || c.format == "sna") pushPC(want, sp, pc, form128 ? 0x13 & 7 : 0);
    expectPages(dumpedPages(from), want, from);
  }
}

}  // namespace
}  // namespace tarn
