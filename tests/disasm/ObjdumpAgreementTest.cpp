// Every opcode of every page, decoded by the link console's decoder and by
// binutils' Z80N disassembler, compared after both are brought to one form:
// lower case, numbers as decimal values, no blanks, data as "defb". The
// decoder's own forms are the only differences, each listed below.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "disasm/LineDisassembler.h"

namespace tarn {
namespace {

// The longest sequence has five bytes, so at least three NOPs end each slot. A decoder that takes
// an odd prefix as data is thus back in step by the next slot, and looking up lines by slot
// address works.
constexpr int kSlot = 8;  // every sequence starts its own slot, NOP padded

// Builds 1780 sequences: 252 * 3 for the plain, DD and FD pages, which leave out the four prefix
// bytes, and 256 * 4 for the CB, ED, DD CB and FD CB pages. The operand bytes differ from each
// other, so operands taken in the wrong order would show.
std::vector<std::vector<uint8_t>> everyOpcode() {
  std::vector<std::vector<uint8_t>> all;
  const auto prefix = [](int op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; };
  for (int op = 0; op < 256; ++op) {
    const auto b = static_cast<uint8_t>(op);
    if (!prefix(op)) all.push_back({b, 0x05, 0x12, 0x34});
    all.push_back({0xCB, b});
    all.push_back({0xED, b, 0x05, 0x12});
    for (const uint8_t ix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
      if (!prefix(op)) all.push_back({ix, b, 0x05, 0x12, 0x34});
      // On these two pages the displacement comes before the opcode, so b is the last byte.
      all.push_back({ix, 0xCB, 0x05, b});
    }
  }
  return all;
}

// Brings both spellings together: "LD HL,$1234" and "ld hl,0x1234" both become "ldhl,4660". Empty
// text, which stands for bytes that weren't decoded, and any defb line become plain "defb", so the
// data values themselves aren't compared.
std::string normalise(std::string s) {
  // tolower and isxdigit are undefined for negative values, hence the casts to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s.empty() || s.rfind("defb", 0) == 0) return "defb";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    // Holds the length of the hex mark, 1 for $ and 2 for 0x, or 0 where no number starts. Digits
    // without a mark, such as a bit number, are copied as they are.
    std::size_t digits = 0;
    if (c == '$')
      digits = 1;
    else if (c == '0' && i + 1 < s.size() && s[i + 1] == 'x')
      digits = 2;
    if (digits) {
      std::size_t j = i + digits;
      while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
      out += std::to_string(std::stoull(s.substr(i + digits, j - i - digits), nullptr, 16));
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The decoder's forms where binutils shows another.
std::string knownDifference(const std::vector<uint8_t>& b, const std::string& ours,
                            const std::string& theirs) {
  // Returns the reason a mismatch is expected, or an empty string if it isn't. The low three bits
  // of a DD CB opcode pick the register, with 6 for memory alone: 06 has to agree, while 00, which
  // also names b, may differ. That first rule goes by the bytes only; the later ones look at the
  // text too.
  const bool indexed = b[0] == 0xDD || b[0] == 0xFD;
  if (indexed && b[1] == 0xCB && (b[3] & 7) != 6)
    return "DD/FD CB d with a register shows the plain register form";
  // Here binutils lists the prefix as data and the instruction on a line of its own one address
  // later, which the lookup by slot address doesn't see.
  if (indexed && theirs == "defb" && ours != "defb")
    return "an index prefix that no operand uses is shown with the instruction";
  if (b[0] == 0xED && b[1] == 0x24 && ours == "mirrora") return "MIRROR A names its register";
  if (b[0] == 0xED && b[1] == 0x2C && ours == "brlcde,b" && theirs == "bslcde,b")
    return "BRLC DE,B as the assembler spells it";
  if (b[0] == 0xED && b[1] == 0xB6 && ours == "ldirscale")
    return "LDIRSCALE, which the Next executes";
  return {};
}

TEST(ObjdumpAgreementTest, EveryOpcodeOfEveryPage) {
  const char* objdump = "z80-unknown-coff-objdump";
  // The shell finds out whether the tool is on the path; without it the test is skipped, not
  // failed.
  if (std::system("command -v z80-unknown-coff-objdump > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "binutils-z80 is not installed";
  const auto all = everyOpcode();
  std::vector<uint8_t> image(all.size() * kSlot, 0x00);
  for (std::size_t i = 0; i < all.size(); ++i)
    std::copy(all[i].begin(), all[i].end(), image.begin() + static_cast<long>(i * kSlot));
  const std::string bin = testing::TempDir() + "/every_opcode.bin";
  const std::string lst = testing::TempDir() + "/every_opcode.lst";
  {
    std::ofstream f(bin, std::ios::binary);
    f.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  }
  const std::string cmd =
      std::string(objdump) + " -b binary -m z80n -D " + bin + " > " + lst + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  std::map<uint32_t, std::string> theirs;
  std::ifstream in(lst);
  std::string line;
  // A listing line has an address, a colon, a tab, the bytes, a tab and the instruction. Lines
  // without a tab right after the colon, such as headings, are skipped.
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    // Searching from colon + 2 steps over the first tab. The npos case is handled here because
    // npos + 2 would wrap round to 1.
    const auto tab2 = line.find('\t', colon == std::string::npos ? 0 : colon + 2);
    if (colon == std::string::npos || tab2 == std::string::npos || line.find('\t') != colon + 1)
      continue;
    theirs[static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] =
        line.substr(tab2 + 1);
  }
  std::remove(bin.c_str());
  std::remove(lst.c_str());

  LineDisassemblerContext context;
  context.cbKavraUseCommaInConditionals = true;  // binutils' comma
  std::map<std::string, int> listed;
  int agreed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // 1780 slots of 8 bytes end at 14240, so the address fits in 16 bits.
    const auto address = static_cast<uint16_t>(i * kSlot);
    int length = 0;
    std::string text;
    DisassembleOne(address, length, &image[i * kSlot], kSlot, text, context);
    // The instruction starts at the 13th character of the decoder's line. A shorter line has no
    // instruction and becomes "defb".
    const std::string mine = normalise(text.size() > 12 ? text.substr(12) : std::string());
    const auto it = theirs.find(address);
    ASSERT_NE(it, theirs.end()) << "no binutils line at " << address;
    const std::string other = normalise(it->second);
    if (mine == other) {
      ++agreed;
      continue;
    }
    std::ostringstream bytes;
    for (const uint8_t b : all[i]) bytes << std::hex << int(b) << ' ';
    const std::string why = knownDifference(all[i], mine, other);
    EXPECT_FALSE(why.empty()) << bytes.str() << ": ours " << mine << ", binutils " << other;
    // Counts the differences under their reason for the summary printed at the end.
    ++listed[why];
  }
  // Keeps the test from passing mostly on listed differences: more than 1000 of the 1780 sequences
  // must match outright.
  EXPECT_GT(agreed, 1000);
  for (const auto& [why, n] : listed) std::printf("%5d  %s\n", n, why.c_str());
}

}  // namespace
}  // namespace tarn
