// The snapshot writers: SZX, .z80 and SNA (ZX 48K and 128K, CPC). Each file
// is produced end to end from an assembled source with register presets,
// its layout checked byte by byte, and the Spectrum formats read back by an
// independent reader (libspectrum, through tests/output/snapshot_reader.c).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "WriterTestSupport.h"
#include "assembler/SpectrumServices.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"

namespace tarn {
namespace {

// Reads a 16-bit value low byte first: bytes 34 12 give 0x1234. at() throws on an offset beyond
// the end, so a file that is too short fails the test instead of reading stray memory.
uint16_t word(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint16_t>(d.at(at) | d.at(at + 1) << 8);
}
// Low word first. The cast comes before the shift because a uint16_t is promoted to int, and
// shifting a word of 0x8000 or more by 16 would not fit there.
uint32_t dword(const std::vector<uint8_t>& d, std::size_t at) {
  return word(d, at) | static_cast<uint32_t>(word(d, at + 2)) << 16;
}

// Undoes the .z80 packing of d[at .. at + length).
std::vector<uint8_t> unpackZ80(const std::vector<uint8_t>& d, std::size_t at, std::size_t length) {
  // ED ED count value stands for count copies of value, anything else for itself: ED ED 05 11 55
  // becomes five 0x11 and one 0x55.
  std::vector<uint8_t> out;
  const std::size_t end = at + length;
  while (at < end) {
    // The four bytes of a record must lie before end. A lone 0xED, or a pair cut off by the end,
    // is copied literally.
    if (at + 3 < end && d[at] == 0xED && d[at + 1] == 0xED) {
      out.insert(out.end(), d[at + 2], d[at + 3]);
      at += 4;
    } else {
      out.push_back(d[at++]);
    }
  }
  return out;
}

// Page contents are compared by this 64-bit hash, so the algorithm has to stay the one the reader
// program uses when it prints a page. The XOR comes before the multiplication; swapping them gives
// different values.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Uppercase, with no prefix and no leading zeros: 0x0800 becomes "800" and zero becomes "0".
// Results are compared with the reader's output as text, so both sides must format alike.
std::string hex(uint64_t v) {
  std::ostringstream s;
  s << std::uppercase << std::hex << v;
  return s.str();
}

// The snapshot reader, built against libspectrum with the tests; empty when
// libspectrum was not installed at configure time.
const std::string& snapshotReader() {
  static const std::string reader = TARN_SNAPSHOT_READER;
  return reader;
}

// A macro and not a function, because FAIL and GTEST_SKIP work by returning from the enclosing
// function, which has to be the test itself. On CI a missing libspectrum is a failure; elsewhere
// the test is skipped.
#define TARN_REQUIRE_LIBSPECTRUM()                                                          \
  do {                                                                                      \
    if (snapshotReader().empty()) {                                                         \
      if (::tarn::ciRun()) FAIL() << "libspectrum-dev is not installed (scripts/setup.sh)"; \
      GTEST_SKIP() << "libspectrum-dev is not installed";                                   \
    }                                                                                       \
  } while (0)

// A test calls machine() first, then assembleWith(), then writeAll(), and last compares the file
// with the image. The order matters: bank addresses depend on the selected machine kind, and the
// expected bytes are read from the live image, so they have to be compared before the next machine
// is set up.
class SnapshotTest : public WriterFixture {
 protected:
  // The assembler works on the fixture's own register file, so what the presets store there is
  // also what expectRegistersRead() compares with.
  SnapshotTest() { assembly->driver.registers = &regs; }

  // Selects a machine list item; Kind overrides the kind it would select (the
  // emulate directive's kinds).
  void machine(int listIndex, int kind = -1) {
    // The model's list selection and the image's machine kind are separate state and are set
    // together. A Kind of -1 means "derive it from the list item"; zero and above are taken as
    // they are.
    window.model().combMachineType = listIndex;
    sharedImage().MachineKind =
        static_cast<uint8_t>(kind >= 0 ? kind : MachineKindFromListIndex(listIndex));
  }

  // Assembles the register presets and one output directive, then fills every
  // RAM bank with its own pattern (runs, lone 0xED bytes, zeros).
  void assembleWith(const std::string& directive, std::vector<std::string> extra = {}) {
    // The extra lines go in ahead of the directive, so the paging presets are already defined when
    // it is assembled.
    std::vector<std::string> src = {
        "Tarn_AF equ $1234",    "Tarn_BC equ $5678",     "Tarn_DE equ $9ABC",
        "Tarn_HL equ $DEF0",    "Tarn_IX equ $1357",     "Tarn_IY equ $2468",
        "Tarn_AltAF equ $1122", "Tarn_AltBC equ $3344",  "Tarn_AltDE equ $5566",
        "Tarn_AltHL equ $7788", "Tarn_I equ $3F",        "Tarn_R equ $15",
        "Tarn_IM equ 2",        "Tarn_MEMPTR equ $4321", "Tarn_SP equ $FF00",
        "Tarn_PC equ $8123"};
    src.insert(src.end(), extra.begin(), extra.end());
    src.push_back(" " + directive);
    // ASSERT returns from this helper alone, which is why the helper is void; the calling test
    // carries on to its own checks.
    ASSERT_TRUE(assemble(src)) << (log().empty() ? "" : log().back());
    regs.IFF1 = true;  // no preset reaches these two
    regs.IFF2 = false;
    for (uint32_t bank = 0; bank < 8; ++bank) {
      // Without banking, bankAddress() maps any bank but 5 and 2 to 0xC000. Filling banks 1, 3, 4,
      // 6 or 7 there would overwrite the pattern of bank 0.
      if (!banked() && bank != 0 && bank != 2 && bank != 5) continue;
      bankPattern(bank);
    }
  }

  // The Next counts as banked here although its SZX file takes the 48K form: this is about how the
  // image is laid out, not about the file.
  static bool banked() {
    const uint8_t k = sharedImage().MachineKind;
    return (k >= kMachine128K && k <= kMachinePlus3ULAPlus) || k == kMachineNext;
  }
  // Where the image has 16 KB bank n: the banked address, or the 48K view's.
  static uint32_t bankAddress(uint32_t n) {
    if (banked()) return Spectrum128BankAddress(sharedImage(), n);
    // The last branch is right for bank 0 only; 48K callers must not ask for banks other than 0, 2
    // and 5.
    return n == 5 ? 0x4000 : n == 2 ? 0x8000 : 0xC000;
  }

  void bankPattern(uint32_t bank) {
    const uint32_t base = bankAddress(bank);
    // The callback gets the absolute address, hence the subtraction of base. Its returns must all
    // have one type for the lambda to compile, which is what the u suffixes on the constants are
    // for.
    plant(base, 0x4000, [bank, base](uint32_t a) {
      const uint32_t i = a - base;
      // 300 is more than the 255 a packed .z80 record can count, so the run has to be split. As
      // this test comes first, offsets 0, 97, 194 and 291 hold the bank number and the first 0xED
      // is at 388.
      if (i < 300) return bank;       // a long run of the bank number
      // Tested before the zero tail, so the tail is broken up by 0xED bytes too, the first of them
      // at offset 12319.
      if (i % 97 == 0) return 0xEDu;  // lone 0xED bytes
      if (i > 0x3000) return 0u;      // a long zero tail
      // The bank term gives the eight banks different bytes at the same offset, so swapped pages
      // are noticed; i >> 7 keeps the sequence from repeating every 256 bytes. Bank 2 at offset
      // 300: 3900 + 82 + 2 = 3984, which is 0x90 in the low byte.
      return (i * 13 + bank * 41 + (i >> 7)) & 0xFF;
    });
  }

  // The 16 KB of bank n as the image holds it.
  std::vector<uint8_t> bank(uint32_t n) { return bytes(bankAddress(n), 0x4000); }

  // Builds a new context for each call. It gets an emulated machine only if the test filled in
  // spectrum; the result is false when a file was refused.
  bool writeAll() {
    OutputContext ctx(*assembly);
    if (spectrum) ctx.spectrum = &*spectrum;
    return WriteAllOutputFiles(ctx);
  }

  // What the independent reader found: name -> value text.
  std::map<std::string, std::string> readBack(const std::string& file) {
    std::string out;
    // An EXPECT, so a failing reader is reported with its output, and whatever lines it did print
    // are still parsed.
    EXPECT_EQ(runCommand("'" + snapshotReader() + "' '" + file + "'", &out), 0) << out;
    std::map<std::string, std::string> r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      std::string key = line.substr(0, space), value = line.substr(space + 1);
      // Turns "page 5 ABCD" into key "page5" with value "ABCD", so that the pages do not overwrite
      // one another under a single key.
      if (key == "page") {  // "page N HASH"
        const std::size_t second = value.find(' ');
        key += value.substr(0, second);
        value = value.substr(second + 1);
      }
      r[key] = value;
    }
    return r;
  }

  // Hashes the banks as they are in the image now and compares them with the reader's hashes. A
  // page the reader did not list shows as "absent" instead of throwing.
  void expectPagesRead(const std::map<std::string, std::string>& r, std::vector<uint32_t> banks) {
    for (uint32_t b : banks)
      EXPECT_EQ(r.count("page" + std::to_string(b)) ? r.at("page" + std::to_string(b)) : "absent",
                hex(fnv1a(bank(b))))
          << "RAM page " << b;
  }

  // SP and PC are passed in because the directive can override the register file's values. AF' is
  // split to match the reader's keys: 0x1122 gives a_ "11" and f_ "22". R and IFF2 are not among
  // the values compared.
  void expectRegistersRead(const std::map<std::string, std::string>& r, uint16_t sp, uint16_t pc) {
    const std::map<std::string, uint32_t> want = {{"a", regs.A},
                                                  {"f", regs.F},
                                                  {"bc", regs.BC()},
                                                  {"de", regs.DE},
                                                  {"hl", regs.HL},
                                                  {"a_", regs.AFPrime >> 8u},
                                                  {"f_", regs.AFPrime & 0xFFu},
                                                  {"bc_", regs.BCPrime},
                                                  {"de_", regs.DEPrime},
                                                  {"hl_", regs.HLPrime},
                                                  {"ix", regs.IX},
                                                  {"iy", regs.IY},
                                                  {"i", regs.I},
                                                  {"im", regs.IM},
                                                  {"iff1", regs.IFF1 ? 1u : 0u},
                                                  {"sp", sp},
                                                  {"pc", pc}};
    for (const auto& [k, v] : want) EXPECT_EQ(r.count(k) ? r.at(k) : "absent", hex(v)) << k;
  }

  Z80Registers regs;
  // Empty means that no emulated machine is attached, and the writers then use their defaults for
  // border and paging.
  std::optional<SpectrumSharedState> spectrum;
};

// SZX ---------------------------------------------------------------------------

struct SzxBlocks {
  std::map<std::string, std::pair<std::size_t, uint32_t>> fixed;  // id -> data offset, length
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> pages;    // page, inflated bytes
};

// Walks the blocks after the 8-byte file header: a 4-character id, a 32-bit length that leaves out
// these 8 bytes, then the data. RAM pages are collected in file order so that tests can check the
// order; other blocks are kept by id, a repeated id replacing the earlier one.
SzxBlocks szxBlocks(const std::vector<uint8_t>& d) {
  SzxBlocks b;
  std::size_t at = 8;
  while (at + 8 <= d.size()) {
    const std::string id(d.begin() + static_cast<std::ptrdiff_t>(at),
                         d.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const uint32_t len = dword(d, at + 4);
    const std::size_t data = at + 8;
    if (id == "RAMP") {
      EXPECT_EQ(word(d, data), 1) << "page stored compressed";
      // Twice the size of a page, so that one inflating to more than 16 KB shows up as a wrong
      // size and not merely as a full buffer. n goes in as the capacity and comes back as the
      // inflated length.
      std::vector<uint8_t> page(0x8000);
      uLongf n = page.size();
      // The page data starts with a 16-bit flag word and the page number; the zlib stream is the
      // remaining len - 3 bytes.
      EXPECT_EQ(uncompress(page.data(), &n, d.data() + data + 3, len - 3), Z_OK);
      EXPECT_EQ(n, 0x4000u) << "every page inflates to 16 KB";
      page.resize(n);
      b.pages.emplace_back(d[data + 2], page);
    } else {
      b.fixed[id] = {data, len};
    }
    at = data + len;
  }
  // Catches a length that runs past the end as well as up to seven stray bytes that the loop
  // leaves unread.
  EXPECT_EQ(at, d.size());
  return b;
}

TEST_F(SnapshotTest, Szx48KHoldsTheRegisterFileAndThreePages) {
  machine(0);
  spectrum = SpectrumSharedState{};
  spectrum->SpectrumBorderColour = 3;
  spectrum->Last7FFD = 0x17;  // never reaches the SZX
  assembleWith("output_szx \"" + path("a.szx") + "\"");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("a.szx");
  // The fixed part ends at 113: 8 for the file header, then 8 + 36, 8 + 37 and 8 + 8 for the three
  // blocks. This is why their data starts at 16, 60 and 105. The check must come before the
  // iterator arithmetic, which has no bounds check.
  ASSERT_GT(d.size(), 113u);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "ZXST");
  EXPECT_EQ((std::vector<uint8_t>(d.begin() + 4, d.begin() + 8)),
            (std::vector<uint8_t>{1, 1, 1, 0}));
  const SzxBlocks b = szxBlocks(d);
  ASSERT_EQ(b.fixed.at("CRTR"), (std::pair<std::size_t, uint32_t>{16, 36}));
  EXPECT_EQ(std::string(d.begin() + 16, d.begin() + 33), "Created with tarn");
  EXPECT_EQ(word(d, 48), 1);
  EXPECT_EQ(word(d, 50), 1);
  ASSERT_EQ(b.fixed.at("Z80R"), (std::pair<std::size_t, uint32_t>{60, 37}));
  const std::vector<uint8_t> z80r(d.begin() + 60, d.begin() + 97);
  // AF, BC, DE and HL, then the alternate set in the same order, each low byte first.
  EXPECT_EQ((std::vector<uint8_t>(z80r.begin(), z80r.begin() + 16)),
            (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE, 0x22, 0x11, 0x44,
                                  0x33, 0x66, 0x55, 0x88, 0x77}));
  EXPECT_EQ(word(z80r, 16), 0x1357);
  EXPECT_EQ(word(z80r, 18), 0x2468);
  EXPECT_EQ(word(z80r, 20), 0xFF00);  // the register file's SP and PC
  EXPECT_EQ(word(z80r, 22), 0x8123);
  // I, R, IFF1, IFF2 and IM, followed by six zero bytes. IFF1 and IFF2 are preset to different
  // values, so exchanging them would show.
  EXPECT_EQ((std::vector<uint8_t>(z80r.begin() + 24, z80r.begin() + 35)),
            (std::vector<uint8_t>{0x3F, 0x15, 1, 0, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(word(z80r, 35), 0x4321);
  ASSERT_EQ(b.fixed.at("SPCR"), (std::pair<std::size_t, uint32_t>{105, 8}));
  // No paging preset: bank 0 stays at 0xC000.
  EXPECT_EQ((std::vector<uint8_t>(d.begin() + 105, d.begin() + 113)),
            (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(b.pages.size(), 3u);
  // The order of the addresses 0x4000, 0x8000 and 0xC000, not of the bank numbers.
  const uint8_t order[] = {5, 2, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.pages[i].first, order[i]);
    EXPECT_EQ(b.pages[i].second, bank(order[i])) << "page " << int(order[i]);
  }
}

TEST_F(SnapshotTest, SzxOfThe128KFamilyHoldsEightPagesAndThePagingPresets) {
  struct Case {
    int listIndex;
    uint8_t id;
  };
  // Each case overwrites the same file. List items 2 and 3 share machine id 2.
  for (const Case c : {Case{2, 2}, Case{4, 3}, Case{16, 5}, Case{3, 2}}) {
    SCOPED_TRACE("list index " + std::to_string(c.listIndex));
    machine(c.listIndex);
    assembleWith("output_szx \"" + path("b.szx") + "\",$7000,$6000",
                 {"Tarn_P7FFD equ $13", "Tarn_P1FFD equ 4"});
    ASSERT_TRUE(writeAll());
    const auto d = fileBytes("b.szx");
    ASSERT_GT(d.size(), 113u);
    EXPECT_EQ(d[6], c.id);
    // The arguments win over the presets, which would have given 0xFF00 and 0x8123. 60 is where
    // the register block's data starts.
    EXPECT_EQ(word(d, 60 + 20), 0x7000);  // the directive's SP and PC
    EXPECT_EQ(word(d, 60 + 22), 0x6000);
    EXPECT_EQ(d[105], 7);  // no emulated machine: the power-on border
    EXPECT_EQ(d[106], 0x13);
    EXPECT_EQ(d[107], 4);
    const SzxBlocks b = szxBlocks(d);
    ASSERT_EQ(b.pages.size(), 8u);
    for (uint8_t p = 0; p < 8; ++p) {
      EXPECT_EQ(b.pages[p].first, p);
      EXPECT_EQ(b.pages[p].second, bank(p)) << "page " << int(p);
    }
  }
}

TEST_F(SnapshotTest, SzxOfTheNextIsThe48KForm) {
  machine(14);
  sharedImage().ResetMemoryMap(window.model(), &window);
  assembleWith("output_szx \"" + path("n.szx") + "\"");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("n.szx");
  ASSERT_GT(d.size(), 113u);
  EXPECT_EQ(d[6], 1);
  const SzxBlocks b = szxBlocks(d);
  ASSERT_EQ(b.pages.size(), 3u);
  // bank() looks the page up at its banked address, while the file lists it third, as a 48K file
  // does.
  EXPECT_EQ(b.pages[2].second, bank(0));
}

TEST_F(SnapshotTest, AnAllZeroSzxPageIsStillACompleteZlibStream) {
  OutputBuffers out;
  out.ClearOutBytes();
  ASSERT_TRUE(out.AppendSZXRamPage(0x100000, 6));
  // OutBytes can be longer than what was written; OutCount marks the end of the valid bytes.
  const std::vector<uint8_t> d(out.OutBytes.begin(), out.OutBytes.begin() + out.OutCount);
  ASSERT_EQ(std::string(d.begin(), d.begin() + 4), "RAMP");
  EXPECT_EQ(dword(d, 4), d.size() - 8);
  EXPECT_EQ(d[8], 1);
  EXPECT_EQ(d[10], 6);
  EXPECT_EQ(d[11], 0x78);  // zlib header: deflate, 32 KB window
  EXPECT_EQ(d[12], 0xDA);  // ... at the highest compression level
  // Filled with 0xFF beforehand, so that a byte the stream failed to produce could not pass for a
  // zero.
  std::vector<uint8_t> page(0x4000, 0xFF);
  uLongf n = page.size();
  ASSERT_EQ(uncompress(page.data(), &n, d.data() + 11, d.size() - 11), Z_OK);
  EXPECT_EQ(n, 0x4000u);
  EXPECT_EQ(page, std::vector<uint8_t>(0x4000, 0));
}

// .z80 --------------------------------------------------------------------------

TEST_F(SnapshotTest, Z80Version1HasFixedRegistersAndOnePackedBlock) {
  machine(0);
  assembleWith("output_z80 \"" + path("a.z80") + "\"");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("a.z80");
  ASSERT_GT(d.size(), 34u);
  const std::vector<uint8_t> header(d.begin(), d.begin() + 30);
  // Only bytes 6 to 9 come from the source: PC 0x8123 and SP 0xFF00. A PC that is not zero is also
  // what marks a version 1 file. Byte 12, 0x2E, holds border 7 in bits 1 to 3 and the "packed"
  // flag in bit 5.
  EXPECT_EQ(header,
            (std::vector<uint8_t>{0x00, 0x54, 0x00, 0x80, 0x2B, 0x2D, 0x23, 0x81, 0x00, 0xFF,
                                  0x3F, 0x74, 0x2E, 0xDB, 0x5C, 0x21, 0x17, 0x9B, 0x36, 0x58,
                                  0x27, 0x44, 0x00, 0x3A, 0x5C, 0xD4, 0x03, 1,    1,    1}));
  EXPECT_EQ((std::vector<uint8_t>(d.end() - 4, d.end())),
            (std::vector<uint8_t>{0x00, 0xED, 0xED, 0x00}));
  // The packed block lies between the 30-byte header and the 4-byte end mark, hence 34 less than
  // the file size.
  EXPECT_EQ(unpackZ80(d, 30, d.size() - 34), bytes(0x4000, 0xC000));
  EXPECT_TRUE(logHas("fixed values for every register but SP and PC"));
}

TEST_F(SnapshotTest, Z80PackingOfRunsAndEDBytes) {
  struct Case {
    std::vector<uint8_t> planted;
    std::vector<uint8_t> packed;
  };
  const std::vector<uint8_t> run257(257, 0x22);
  // A record takes four bytes, so a run of four gains nothing and stays literal, while five are
  // packed. 0xED is the exception: even a single one becomes a record, so it cannot be mistaken
  // for a marker. A run of 257 fills one record of 255 and leaves two literal bytes.
  const Case cases[] = {
      {{0xED, 0x00, 0x55}, {0xED, 0xED, 0x01, 0xED, 0x00, 0x55}},
      {{0xED, 0xED, 0x55}, {0xED, 0xED, 0x02, 0xED, 0x55}},
      {{0x11, 0x11, 0x11, 0x11, 0x55}, {0x11, 0x11, 0x11, 0x11, 0x55}},
      {{0x11, 0x11, 0x11, 0x11, 0x11, 0x55}, {0xED, 0xED, 0x05, 0x11, 0x55}},
      {run257, {0xED, 0xED, 0xFF, 0x22, 0x22, 0x22}},
  };
  machine(0);
  for (const Case& c : cases) {
    ASSERT_TRUE(assemble({" output_z80 \"" + path("p.z80") + "\",$8000,$8000"}));
    plant(0x4000, c.planted);
    ASSERT_TRUE(writeAll());
    const auto d = fileBytes("p.z80");
    ASSERT_GT(d.size(), 30 + c.packed.size());
    // Only the start of the block is compared; what follows depends on the rest of memory.
    EXPECT_EQ((std::vector<uint8_t>(d.begin() + 30, d.begin() + 30 + c.packed.size())), c.packed);
  }
}

TEST_F(SnapshotTest, Z80Version2HasEightPagesAndZeroPagesPackTo260Bytes) {
  for (int listIndex : {2, 4, 16, 14}) {
    SCOPED_TRACE("list index " + std::to_string(listIndex));
    machine(listIndex);
    assembleWith("output_z80 \"" + path("b.z80") + "\",$7FF0,$C000", {"Tarn_P7FFD equ 3"});
    // Bank 6 left all zero.
    plant(Spectrum128BankAddress(sharedImage(), 6), 0x4000, [](uint32_t) { return 0; });
    ASSERT_TRUE(writeAll());
    const auto d = fileBytes("b.z80");
    ASSERT_GT(d.size(), 55u);
    // A zero PC in the old field announces the longer header; the real PC follows at 32, after the
    // 23 at 30 that gives the extra length. 30 + 2 + 23 makes 55, where the pages start.
    EXPECT_EQ(word(d, 6), 0);
    EXPECT_EQ(word(d, 8), 0x7FF0);
    EXPECT_EQ(d[12], 0x0E);
    EXPECT_EQ(word(d, 13), 0x5CDA);
    EXPECT_EQ(word(d, 21), 0x2CC9);
    EXPECT_EQ(word(d, 25), 0xFD6C);
    EXPECT_EQ(word(d, 30), 23);
    EXPECT_EQ(word(d, 32), 0xC000);
    EXPECT_EQ(d[34], 3);
    // The first of these bytes is the port 0x7FFD value, which stays 0 although the source presets
    // 3.
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 35, d.begin() + 55), std::vector<uint8_t>(20, 0));
    std::size_t at = 55;
    // The format numbers the pages from 3, so page N holds bank N - 3.
    for (uint8_t page = 3; page <= 10; ++page) {
      ASSERT_LE(at + 3, d.size());
      const uint16_t len = word(d, at);
      EXPECT_EQ(d[at + 2], page);
      EXPECT_EQ(unpackZ80(d, at + 3, len), bank(page - 3u)) << "page " << int(page);
      if (page == 9) {
        // 16384 zeros are 64 runs of 255 (16320) and one of 64 (0x40): 65 records of four bytes,
        // 260 in all.
        EXPECT_EQ(len, 260);
        for (std::size_t k = 0; k < 64; ++k)
          ASSERT_EQ((std::vector<uint8_t>(d.begin() + at + 3 + 4 * k, d.begin() + at + 7 + 4 * k)),
                    (std::vector<uint8_t>{0xED, 0xED, 0xFF, 0x00}));
        EXPECT_EQ((std::vector<uint8_t>(d.begin() + at + 259, d.begin() + at + 263)),
                  (std::vector<uint8_t>{0xED, 0xED, 0x40, 0x00}));
      }
      // The length word does not count the three bytes of the page header.
      at += 3 + len;
    }
    EXPECT_EQ(at, d.size());
    EXPECT_TRUE(logHas("always holds 0 as the port 0x7FFD value"));
  }
}

// SNA ---------------------------------------------------------------------------

TEST_F(SnapshotTest, Sna48KPushesPCAndTakesTheRegisterFile) {
  machine(0);
  assembleWith("output_sna \"" + path("a.sna") + "\",$8000,$6000");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("a.sna");
  // 27 header bytes and 48 KB of RAM.
  ASSERT_EQ(d.size(), 49179u);
  EXPECT_EQ((std::vector<uint8_t>(d.begin(), d.begin() + 27)),
            (std::vector<uint8_t>{0x3F, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                  0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x68, 0x24, 0x57,
                                  0x13, 4,    0x15, 0x34, 0x12, 0xFE, 0x7F, 2,    0}));
  // PC is pushed at 0x8000 - 2 = 0x7FFE, which lies at 27 + 0x3FFE = 16409 in the file. The
  // header's SP is the lowered one, 0x7FFE.
  EXPECT_EQ(d[16409], 0x00);
  EXPECT_EQ(d[16410], 0x60);
  std::vector<uint8_t> ram = bytes(0x4000, 0xC000);
  ram[0x7FFE - 0x4000] = 0x00;
  ram[0x7FFF - 0x4000] = 0x60;
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 27, d.end()), ram);
}

TEST_F(SnapshotTest, Sna48KWithTheStackAtRomWarnsAndLeavesTheImage) {
  machine(0);
  assembleWith("output_sna \"" + path("r.sna") + "\",$4000,$6000");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("r.sna");
  ASSERT_EQ(d.size(), 49179u);
  // The header still gets the lowered SP, but 0x3FFE is below the RAM in the file, so there is
  // nowhere to store PC. The file is written all the same, with a warning.
  EXPECT_EQ(word(d, 23), 0x3FFE);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 27, d.end()), bytes(0x4000, 0xC000));
  EXPECT_TRUE(logHas("the stack pointer puts the pushed PC into ROM"));
}

// A stack pointer or start address beyond 16 bits is refused, not cut, in
// every snapshot form; an old file of the name stays as it was.
TEST_F(SnapshotTest, AddressesBeyond16BitsAreRefused) {
  machine(0);
  struct Case {
    const char* directive;
    const char* file;
    const char* reason;
  } cases[] = {
      {"output_sna", "pc.sna", "the PC $12345 does not fit in 16 bits"},
      {"output_z80", "pc.z80", "the PC $12345 does not fit in 16 bits"},
      {"output_szx", "pc.szx", "the PC $12345 does not fit in 16 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    // The earlier content shows that a refused write neither truncates nor replaces the file.
    ASSERT_TRUE(platform::writeWholeFile(path(c.file), std::string_view("old")));
    assembleWith(std::string(c.directive) + " \"" + path(c.file) + "\",$8000,$12345");
    EXPECT_FALSE(writeAll());
    EXPECT_EQ(text(c.file), "old");
    EXPECT_TRUE(logHas("Output file \"" + path(c.file) + "\" not written: " + c.reason));
  }
  // The same for SP, with no earlier file: none may be created.
  assembleWith("output_sna \"" + path("sp.sna") + "\",$10000,$8000");
  EXPECT_FALSE(writeAll());
  EXPECT_FALSE(std::filesystem::exists(path("sp.sna")));
  EXPECT_TRUE(logHas("the SP $10000 does not fit in 16 bits"));
}

TEST_F(SnapshotTest, Sna128KOrdersTheBanksByThePagedOne) {
  struct Case {
    int port;
    bool vectorOnly;
    std::vector<uint32_t> order;
    std::size_t size;
  };
  // Banks 5 and 2 come first, then the one paged in by the low three bits of the port, then the
  // others in ascending order. If bank 5 itself is paged in it is stored twice, so nine banks
  // follow instead of eight: 27 + 4 + 9 * 16384 = 147487.
  const Case cases[] = {
      {0x10, false, {5, 2, 0, 1, 3, 4, 6, 7}, 131103},
      {0x05, false, {5, 2, 5, 0, 1, 3, 4, 6, 7}, 147487},
      {0x13, true, {5, 2, 3, 0, 1, 4, 6, 7}, 131103},
  };
  machine(2);
  for (const Case& c : cases) {
    SCOPED_TRACE("port " + std::to_string(c.port));
    std::vector<std::string> extra = {"Tarn_P7FFD equ " + std::to_string(c.port)};
    if (c.vectorOnly) extra.push_back("bOnlyUse128KSNAVector equ 1");
    assembleWith("output_sna \"" + path("b.sna") + "\",$8000,$6000", extra);
    ASSERT_TRUE(writeAll());
    const auto d = fileBytes("b.sna");
    ASSERT_EQ(d.size(), c.size);
    // With the vector option nothing is pushed and SP stays as given; PC is then found only in its
    // own field at 49179.
    EXPECT_EQ(word(d, 23), c.vectorOnly ? 0x8000 : 0x7FFE);
    EXPECT_EQ(word(d, 49179), 0x6000);
    EXPECT_EQ(d[49181], c.port);
    EXPECT_EQ(d[49182], 0);
    std::size_t at = 27;
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      std::vector<uint8_t> want = bank(c.order[k]);
      // Just the first slot is patched. When bank 5 is also the paged bank, its second copy in
      // slot 2 is expected without the pushed PC.
      if (k == 0 && !c.vectorOnly) {  // the pushed PC at 0x7FFE lies in bank 5
        want[0x3FFE] = 0x00;
        want[0x3FFF] = 0x60;
      }
      EXPECT_EQ(std::vector<uint8_t>(d.begin() + static_cast<std::ptrdiff_t>(at),
                                     d.begin() + static_cast<std::ptrdiff_t>(at + 0x4000)),
                want)
          << "bank slot " << k;
      // Four bytes (PC, port value and a zero) separate the first three banks from the rest.
      at += 0x4000 + (k == 2 ? 4 : 0);
    }
  }
}

TEST_F(SnapshotTest, Sna128KTakesTheMachinesLastPortValueWithoutAPreset) {
  machine(16);
  spectrum = SpectrumSharedState{};
  spectrum->Last7FFD = 0x14;
  assembleWith("output_sna \"" + path("c.sna") + "\",$8000,$6000");
  ASSERT_TRUE(writeAll());
  const auto d = fileBytes("c.sna");
  ASSERT_EQ(d.size(), 131103u);
  EXPECT_EQ(d[49181], 0x14);
  // 0x14 selects bank 4, which therefore takes the third slot, at 27 + 2 * 16384 = 32795. The SZX
  // writer, by contrast, ignores this last port value.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 32795, d.begin() + 32795 + 0x4000), bank(4));
}

TEST_F(SnapshotTest, CpcSnapshotsHoldTheTemplateAndTheMemory) {
  struct Case {
    int kind;
    std::size_t size;
    uint8_t kb;
  };
  for (const Case c : {Case{kMachineCPC64, 65792, 64}, Case{kMachineCPC128, 131328, 128}}) {
    // The kind is given explicitly here instead of being derived from the list item.
    machine(c.kind == kMachineCPC128 ? 11 : 10, c.kind);
    ASSERT_TRUE(
        assemble({"Tarn_AF equ $1234", "Tarn_BC equ $5678", "Tarn_AltHL equ $7788",
                  "Tarn_IX equ $1357", " output_sna \"" + path("c.sna") + "\",$BFF0,$4000"}));
    // Memory is filled as one flat block from address 0, as the Spectrum bank layout of
    // assembleWith() does not apply. The file is that block behind a 256-byte header: 65536 + 256
    // = 65792.
    const auto mem = plant(0, static_cast<uint32_t>(c.size - 256), pattern);
    ASSERT_TRUE(writeAll());
    const auto d = fileBytes("c.sna");
    ASSERT_EQ(d.size(), c.size);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 8), "MV - SNA");
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 8, d.begin() + 16), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(d[0x10], 1);
    EXPECT_EQ((std::vector<uint8_t>(d.begin() + 0x11, d.begin() + 0x15)),
              (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(d[0x1B], 1);
    EXPECT_EQ(d[0x1C], 1);
    EXPECT_EQ(word(d, 0x1D), 0x1357);
    EXPECT_EQ(word(d, 0x21), 0xBFF0);
    EXPECT_EQ(word(d, 0x23), 0x4000);
    EXPECT_EQ(d[0x25], 1);
    EXPECT_EQ(word(d, 0x2C), 0x7788);
    EXPECT_EQ((std::vector<uint8_t>(d.begin() + 0x2E, d.begin() + 0x41)),
              (std::vector<uint8_t>{0x0F, 0x04, 0x0A, 0x13, 0x0C, 0x0B, 0x14, 0x15, 0x0D, 0x06,
                                    0x1E, 0x1F, 0x07, 0x12, 0x19, 0x0A, 0x07, 0x04, 0x8D}));
    EXPECT_EQ((std::vector<uint8_t>(d.begin() + 0x59, d.begin() + 0x6B)),
              (std::vector<uint8_t>{0x82, 0x0E, 0x5A, 0x00, 0x5A, 0x00, 0x5A, 0x00, 0x00, 0x3F, 0,
                                    0, 0, 0, 0, 0, 0, 0}));
    // The memory size in KB, 64 or 128.
    EXPECT_EQ(word(d, 0x6B), c.kb);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 0x6D, d.begin() + 0xE0),
              std::vector<uint8_t>(0xE0 - 0x6D, 0));
    EXPECT_EQ(std::string(d.begin() + 0xE0, d.begin() + 0xF1), "Generated by Tarn");
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 256, d.end()), mem);
  }
}

// The independent reader ----------------------------------------------------------

TEST_F(SnapshotTest, LibspectrumReadsOurSzxFiles) {
  TARN_REQUIRE_LIBSPECTRUM();
  machine(0);
  assembleWith("output_szx \"" + path("a.szx") + "\"");
  ASSERT_TRUE(writeAll());
  auto r = readBack(path("a.szx"));
  EXPECT_EQ(r["machine"], "Spectrum 48K");
  // Without arguments the directive falls back to the Tarn_SP and Tarn_PC presets.
  expectRegistersRead(r, 0xFF00, 0x8123);
  expectPagesRead(r, {0, 2, 5});

  machine(4);
  assembleWith("output_szx \"" + path("b.szx") + "\"", {"Tarn_P7FFD equ $11"});
  ASSERT_TRUE(writeAll());
  r = readBack(path("b.szx"));
  EXPECT_EQ(r["machine"], "Spectrum +2");
  expectRegistersRead(r, 0xFF00, 0x8123);
  EXPECT_EQ(r["port7ffd"], "11");
  expectPagesRead(r, {0, 1, 2, 3, 4, 5, 6, 7});
}

TEST_F(SnapshotTest, LibspectrumReadsOurZ80Files) {
  TARN_REQUIRE_LIBSPECTRUM();
  machine(0);
  assembleWith("output_z80 \"" + path("a.z80") + "\",$7000,$8000");
  ASSERT_TRUE(writeAll());
  auto r = readBack(path("a.z80"));
  EXPECT_EQ(r["machine"], "Spectrum 48K");
  EXPECT_EQ(r["sp"], "7000");
  EXPECT_EQ(r["pc"], "8000");
  // The fixed header value, not the preset 0xDEF0; for this reason expectRegistersRead() is not
  // used on .z80 files.
  EXPECT_EQ(r["hl"], "2D2B");
  EXPECT_EQ(r["iy"], "5C3A");
  EXPECT_EQ(r["border"], "7");
  expectPagesRead(r, {0, 2, 5});

  machine(2);
  assembleWith("output_z80 \"" + path("b.z80") + "\",$7000,$8000");
  ASSERT_TRUE(writeAll());
  r = readBack(path("b.z80"));
  EXPECT_EQ(r["machine"], "Spectrum 128K");
  EXPECT_EQ(r["pc"], "8000");
  EXPECT_EQ(r["ix"], "FD6C");
  EXPECT_EQ(r["port7ffd"], "0");
  expectPagesRead(r, {0, 1, 2, 3, 4, 5, 6, 7});
}

TEST_F(SnapshotTest, LibspectrumReadsOurSnaFiles) {
  TARN_REQUIRE_LIBSPECTRUM();
  machine(0);
  assembleWith("output_sna \"" + path("a.sna") + "\",$C000,$8000");
  ASSERT_TRUE(writeAll());
  auto r = readBack(path("a.sna"));
  // The reader pops PC off the stack as the loader does.
  expectRegistersRead(r, 0xC000, 0x8000);
  // SP 0xC000 puts PC at 0xBFFE, offset 0x3FFE of bank 2. That page is checked against a patched
  // copy and left out of the plain page comparison below.
  std::vector<uint8_t> pushed = bank(2);
  pushed[0x3FFE] = 0x00;
  pushed[0x3FFF] = 0x80;
  EXPECT_EQ(r["page2"], hex(fnv1a(pushed)));
  expectPagesRead(r, {0, 5});

  machine(2);
  assembleWith("output_sna \"" + path("b.sna") + "\",$8000,$6000", {"Tarn_P7FFD equ $13"});
  ASSERT_TRUE(writeAll());
  r = readBack(path("b.sna"));
  EXPECT_EQ(r["port7ffd"], "13");
  EXPECT_EQ(r["pc"], "6000");
  // Here SP is 0x8000, so the push lands in bank 5 instead.
  std::vector<uint8_t> b5 = bank(5);
  b5[0x3FFE] = 0x00;
  b5[0x3FFF] = 0x60;
  EXPECT_EQ(r["page5"], hex(fnv1a(b5)));
  expectPagesRead(r, {0, 1, 2, 3, 4, 6, 7});
}

// The buffers -----------------------------------------------------------------------

TEST(OutputBuffersTest, EveryBufferGrowsInsteadOfOverrunning) {
  OutputBuffers out;
  out.ClearOutBytes();
  for (uint32_t i = 0; i < kOutBufferSize + 10; ++i) out.AppendOutByte(static_cast<uint8_t>(i));
  EXPECT_EQ(out.OutCount, kOutBufferSize + 10);
  EXPECT_EQ(out.OutBytes[kOutBufferSize + 9], static_cast<uint8_t>(kOutBufferSize + 9));
  // Stored low byte first, beyond the nominal size: 0xEF at + 100 and 0xBE at + 101.
  out.PutFlatWord(kOutBufferSize + 100, 0xBEEF);
  EXPECT_EQ(out.FlatImage[kOutBufferSize + 101], 0xBE);
  out.ClearOutBytes();
  EXPECT_EQ(out.OutCount, 0u);
  // Byte 5 held 5 before, so clearing must wipe the contents as well as reset the count.
  EXPECT_EQ(out.OutBytes[5], 0);
  // The word written above made the image grow; cutting it back makes the 3-byte read below start
  // at its last byte and run past the end.
  out.FlatImage.resize(kOutBufferSize);
  out.PutFlatByte(kOutBufferSize - 1, 0x77);
  out.AppendFlatBytes(kOutBufferSize - 1, 3);  // past the end: zeros
  EXPECT_EQ((std::vector<uint8_t>(out.OutBytes.begin(), out.OutBytes.begin() + 3)),
            (std::vector<uint8_t>{0x77, 0, 0}));
  out.AppendOutTriple(0x123456);
  // A short id is padded with spaces to four characters, and the length follows low byte first.
  out.AppendSZXBlockHeader("AB", 0x01020304);
  EXPECT_EQ((std::vector<uint8_t>(out.OutBytes.begin() + 3, out.OutBytes.begin() + 14)),
            (std::vector<uint8_t>{0x56, 0x34, 0x12, 'A', 'B', ' ', ' ', 4, 3, 2, 1}));
}

}  // namespace
}  // namespace tarn
