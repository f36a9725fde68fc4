// Tape blocks, the TAP and TZX writers and the segmented stream of mode 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/SymbolTable.h"
#include "output/OutBytes.h"
#include "output/SegmentedStream.h"
#include "output/TapeBlocks.h"
#include "output/TapeLoaders.h"
#include "output/TapeWriter.h"
#include "output/WriterTestSupport.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies just the first OutCount bytes: what lies behind them in the buffer is not output.
Bytes outBytes(const OutputBuffers& out) {
  return {out.OutBytes.begin(), out.OutBytes.begin() + out.OutCount};
}

// A tape block ends with the XOR of the bytes before it, so the XOR over a block including that
// last byte is 0; the tests check blocks this way. There is no range check: from + count must not
// exceed the size of b.
uint8_t xorOf(const Bytes& b, std::size_t from, std::size_t count) {
  uint8_t x = 0;
  for (std::size_t i = from; i < from + count; ++i) x ^= b[i];
  return x;
}

// Reads a 16-bit field stored low byte first, as tape headers and block lengths are: the bytes
// 0x00 0x80 give 0x8000. Both bytes must exist.
uint16_t word(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string str(const Bytes& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// --- Blocks ------------------------------------------------------------------

TEST(TapeBlocks, CodeHeaderLayoutNameFieldAndChecksum) {
  // The name field is ten characters wide: a short name is filled with spaces, a long one is cut,
  // and an empty one becomes ten spaces.
  struct Case {
    const char* name;
    const char* field;
  } cases[] = {{"AB", "AB        "}, {"TWELVECHARSX", "TWELVECHAR"}, {"", "          "}};
  for (const Case& c : cases) {
    OutputBuffers out;
    out.ClearOutBytes();
    TapCodeHeader(out, c.name, 0x8000, 3);
    const Bytes b = outBytes(out);
    // 21 bytes are a 2-byte length and the 19 bytes (0x13) that it counts: flag, type, ten for the
    // name, three words and the checksum.
    ASSERT_EQ(b.size(), 21u) << c.name;
    EXPECT_EQ(word(b, 0), 0x13);
    EXPECT_EQ(b[2], 0x00);  // flag
    EXPECT_EQ(b[3], 3);     // code
    EXPECT_EQ(str(b, 4, 10), c.field);
    EXPECT_EQ(word(b, 14), 3);
    EXPECT_EQ(word(b, 16), 0x8000);
    EXPECT_EQ(word(b, 18), 0x8000);
    EXPECT_EQ(xorOf(b, 2, 19), 0) << c.name;
  }
}

TEST(TapeBlocks, TzxHeadersCarryTheTapBytesBehindIdAndPause) {
  OutputBuffers tap, tzx;
  tap.ClearOutBytes();
  tzx.ClearOutBytes();
  TapProgramHeader(tap, "prog", 100, 90, 2);
  TzxProgramHeader(tzx, "prog", 100, 90, 2, 1234);
  const Bytes a = outBytes(tap), b = outBytes(tzx);
  // The three extra bytes are the block id 0x10 and the 16-bit pause. Everything behind them has
  // to equal the TAP form byte for byte, so the checks on a below hold for both.
  ASSERT_EQ(b.size(), a.size() + 3);
  EXPECT_EQ(b[0], 0x10);
  EXPECT_EQ(word(b, 1), 1234);
  EXPECT_EQ(Bytes(b.begin() + 3, b.end()), a);
  EXPECT_EQ(a[3], 0);           // program
  EXPECT_EQ(word(a, 14), 100);  // data length
  EXPECT_EQ(word(a, 16), 2);    // autostart line
  EXPECT_EQ(word(a, 18), 90);   // program without variables
}

TEST(TapeBlocks, BasicLoaderProgram) {
  const Bytes code = {0xC9, 0x00, 0x3E};
  // Length 0 covers a REM line without code, 3 a normal one; the sizes below are written in terms
  // of n to fit both.
  for (const uint32_t n : {0u, 3u}) {
    OutputBuffers out;
    out.ClearOutBytes();
    TapeBasicLoader(out, ftTAP, "loader", std::span(code.data(), n), 1000);
    const Bytes b = outBytes(out);
    // The program's data block has a 2-byte length and n + 36 bytes: the n + 34 program bytes that
    // the header announces, plus flag and checksum. The header's other size, n + 24, leaves out
    // the 10 bytes of variables at the end.
    ASSERT_EQ(b.size(), 21u + 2 + n + 36) << n;
    EXPECT_EQ(word(b, 14), n + 34);
    EXPECT_EQ(word(b, 16), 2);
    EXPECT_EQ(word(b, 18), n + 24);
    EXPECT_EQ(word(b, 21), n + 36);
    Bytes expect = {0xFF, 0x00, 0x01, static_cast<uint8_t>(n + 2), 0x00, 0xEA};
    expect.insert(expect.end(), code.begin(), code.begin() + n);
    const Bytes rest = {0x0D, 0x00, 0x02, 0x0E, 0x00, 0xF9, 0xC0, 0x32, 0x33, 0x37,
                        0x36, 0x30, 0x0E, 0x00, 0x00, 0xD0, 0x5C, 0x00, 0x0D, 0xB3,
                        0x74, 0x61, 0x74, 0xE5, 0x00, 0x00, 0x01, 0x00, 0x00};
    expect.insert(expect.end(), rest.begin(), rest.end());
    // The last byte is left out here because it is the checksum, which the XOR on the next line
    // covers.
    ASSERT_EQ(Bytes(b.begin() + 23, b.end() - 1), expect);
    EXPECT_EQ(xorOf(b, 23, n + 36), 0);
  }
  // TZX: the header plays without a pause, the program with the given one;
  // other kinds and code too long for the 16-bit fields give nothing.
  OutputBuffers tzx;
  tzx.ClearOutBytes();
  TapeBasicLoader(tzx, ftTZX, "x", code, 1000);
  const Bytes t = outBytes(tzx);
  EXPECT_EQ(t[0], 0x10);
  EXPECT_EQ(word(t, 1), 0);
  // The second block starts at 24, behind the 21-byte header block and its 3 bytes of id and
  // pause. Its length field at 27 is n + 36 with n = 3.
  EXPECT_EQ(t[24], 0x10);
  EXPECT_EQ(word(t, 25), 1000);
  EXPECT_EQ(word(t, 27), 3 + 36);
  OutputBuffers none;
  none.ClearOutBytes();
  TapeBasicLoader(none, ftBinary, "x", code, 1000);
  // One byte more than fits: this size plus the 36 bytes around the code is one above the maximum,
  // and with one byte less it is exactly the maximum.
  const Bytes big(kTapeBlockLengthMax - 35, 0);
  EXPECT_FALSE(TapeBasicLoaderFits(static_cast<uint32_t>(big.size())));
  EXPECT_TRUE(TapeBasicLoaderFits(static_cast<uint32_t>(big.size() - 1)));
  TapeBasicLoader(none, ftTAP, "x", big, 1000);
  // Both refused calls wrote to the same buffers, so a single byte from either would show here.
  EXPECT_EQ(none.OutCount, 0u);
}

TEST(TapeBlocks, TextBlocksPerLine) {
  // Text is split at CR alone, and empty pieces give no block; a line feed stays as the first
  // character of the next piece. The length field is one byte, so a line of 300 characters is cut
  // to 255 and the rest is dropped.
  struct Case {
    std::string text;
    std::vector<std::string> blocks;
  } cases[] = {
      {"one\r\rtwo", {"one", "two"}},
      {"\rlead\r", {"lead"}},
      {"a\r\nb", {"a", "\nb"}},
      {"", {}},
      {std::string(300, 'x'), {std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    OutputBuffers out;
    out.ClearOutBytes();
    TzxTextBlock(out, c.text);
    const Bytes b = outBytes(out);
    std::vector<std::string> got;
    std::size_t at = 0;
    // Steps from block to block by the length byte behind the id 0x30. The loop also ends at a
    // foreign id or a cut-off block, and the check that at reached the end of the bytes then
    // fails.
    while (at + 2 <= b.size() && b[at] == 0x30) {
      got.push_back(str(b, at + 2, b[at + 1]));
      at += 2 + b[at + 1];
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(got, c.blocks);
  }
}

// --- Writers -------------------------------------------------------------------

class TapeWriterTest : public WriterFixture {
 protected:
  TFILE_Def tape(TFileKind kind, const std::string& name, uint32_t start, uint32_t length,
                 uint32_t mode, int32_t exec) {
    TFILE_Def e;
    e.Sort = kind;
    e.FileName = path(name);
    e.UnitName = "tape";
    e.Comment = "hello";
    e.Param1 = start;
    e.Param2 = length;
    e.Param3 = mode;
    // The execution address is stored as unsigned, so the -1 that stands for no address becomes
    // 0xFFFFFFFF in the entry.
    e.Param4 = static_cast<uint32_t>(exec);
    e.Param5 = 0x10001;
    return e;
  }
  bool writeTape(const TFILE_Def& e) {
    OutputContext ctx(*assembly);
    return e.Sort == ftTAP ? WriteTAPFile(ctx, e) : WriteTZXFile(ctx, e);
  }
  bool logHas(const std::string& s) {
    // Looks for a part of a line in the whole memo, so a message left by an earlier call in the
    // same test also counts.
    for (const std::string& line : window.model().mDebugMemo.lines())
      if (line.find(s) != std::string::npos) return true;
    return false;
  }
  // The bytes of a TZX file after its header and text blocks.
  static Bytes tzxBlocks(const Bytes& f) {
    // The file header takes 10 bytes, and a text block takes 2 bytes plus the length in its second
    // byte. f must hold at least the file header, or the range built below would start behind its
    // end.
    std::size_t at = 10;
    while (at < f.size() && f[at] == 0x30) at += 2 + f[at + 1];
    return Bytes(f.begin() + static_cast<std::ptrdiff_t>(at), f.end());
  }
  std::string tool(const std::string& command) {
    std::string output;
    // A non-fatal check, because gtest's ASSERT macros can only be used in functions that return
    // void. The output is returned even when the command fails, for the caller's own checks.
    EXPECT_EQ(runCommand(command, &output), 0) << command << "\n" << output;
    return output;
  }
};

TEST_F(TapeWriterTest, Mode0CodeBlock) {
  plant(0x8000, {0x11, 0x22, 0x33});
  ASSERT_TRUE(writeTape(tape(ftTAP, "m0.tap", 0x8000, 3, 0, 0x8000)));
  const Bytes f = fileBytes("m0.tap");
  // The data block takes 7 bytes: a 2-byte length, the flag 0xFF, three code bytes and the
  // checksum. The length field counts 5 of them. 0x11 ^ 0x22 ^ 0x33 is 0, so the checksum equals
  // the flag.
  ASSERT_EQ(f.size(), 21u + 7);
  EXPECT_EQ(word(f, 16), 0x8000);
  EXPECT_EQ(word(f, 18), 0x8000);
  EXPECT_EQ(Bytes(f.begin() + 21, f.end()), (Bytes{0x05, 0x00, 0xFF, 0x11, 0x22, 0x33, 0xFF}));
  EXPECT_EQ(xorOf(f, 23, 5), 0);

  // TZX: file header, the two texts, then the same blocks behind 0x10 and a
  // pause of 0; an empty comment and tape name take their defaults.
  TFILE_Def e = tape(ftTZX, "m0.tzx", 0x8000, 3, 0, 0x8000);
  e.Comment.clear();
  e.UnitName.clear();
  ASSERT_TRUE(writeTape(e));
  const Bytes z = fileBytes("m0.tzx");
  ASSERT_GT(z.size(), 10u);
  EXPECT_EQ(str(z, 0, 7), "ZXTape!");
  EXPECT_EQ(Bytes(z.begin() + 7, z.begin() + 10), (Bytes{0x1A, 0x01, 0x14}));
  EXPECT_EQ(z[10], 0x30);
  EXPECT_EQ(str(z, 12, z[11]), "Generated by the Tarn Assembler");
  const Bytes blocks = tzxBlocks(z);
  // The TAP sizes 21 and 7 grow by 3 bytes of id and pause, to 24 and 10.
  ASSERT_EQ(blocks.size(), 24u + 10);
  EXPECT_EQ(blocks[0], 0x10);
  EXPECT_EQ(word(blocks, 1), 0);
  EXPECT_EQ(word(blocks, 3), 0x13);
  EXPECT_EQ(str(blocks, 7, 10), "Zevodazara");
  EXPECT_EQ(Bytes(blocks.begin() + 24, blocks.end()),
            (Bytes{0x10, 0x00, 0x00, 0x05, 0x00, 0xFF, 0x11, 0x22, 0x33, 0xFF}));
}

// The header's load address is where the code was assembled: a plain code
// block that loaded at its execution address would land in the wrong place.
TEST_F(TapeWriterTest, Mode0LoadsWhereTheCodeWasAssembled) {
  plant(0x8000, {1, 2, 3, 4});
  ASSERT_TRUE(writeTape(tape(ftTAP, "exec.tap", 0x8000, 4, 0, 0x8002)));
  EXPECT_EQ(word(fileBytes("exec.tap"), 16), 0x8000);

  // An automatic entry without an execution address: the start the
  // used-memory analysis finds.
  window.model().combMachineType = 0;
  sharedImage().ResetMemoryMap(window.model(), &window);
  // Clearing the cells drops the four bytes planted at 0x8000, so the analysis finds just the
  // three at 0x9000. The new bytes have to be planted after this call.
  sharedImage().ResetMemoryCells(true, nullptr);
  plant(0x9000, {9, 8, 7});
  TFILE_Def e = tape(ftTAP, "auto.tap", 0, 0, 0, -1);
  e.bAuto = true;
  ASSERT_TRUE(writeTape(e));
  const Bytes f = fileBytes("auto.tap");
  ASSERT_EQ(f.size(), 21u + 7);
  EXPECT_EQ(word(f, 16), 0x9000);
  EXPECT_EQ(word(f, 14), 3);
  EXPECT_EQ(Bytes(f.begin() + 24, f.begin() + 27), (Bytes{9, 8, 7}));
}

TEST_F(TapeWriterTest, BlocksTooLongForTheirFieldsWriteNoFile) {
  for (const TFileKind kind : {ftTAP, ftTZX}) {
    const std::string name = kind == ftTAP ? "long.tap" : "long.tzx";
    EXPECT_FALSE(writeTape(tape(kind, name, 0x1000, 0xFFFE, 0, 0x1000)));
    // With 36 bytes around it, code of this length would come to exactly 0xFFFF. What tips it over
    // is the mover that mode 2 puts in front of code not assembled at 0x5CD0.
    EXPECT_FALSE(writeTape(tape(kind, name, 0x24, 0xFFFF - 36, 2, 0x24)));
    EXPECT_TRUE(fileBytes(name).empty());
    EXPECT_TRUE(logHas(std::string("Error - sorry, this file is too long for a ") +
                       (kind == ftTAP ? "TAP" : "TZX") + " file!"));
  }
  // The largest that fits.
  EXPECT_TRUE(writeTape(tape(ftTAP, "max.tap", 0x0003, 0xFFFD, 0, 0x0003)));
  EXPECT_EQ(fileBytes("max.tap").size(), 21u + 2 + 0xFFFF);
}

// The REM line of mode 2, for the program's data block of a TAP file.
Bytes remOf(const Bytes& f) {
  const uint16_t n = word(f, 21 + 2 + 3);  // line 1's length, less the REM
  // The line's text starts 6 bytes into the block, behind the flag, the line number (2), the line
  // length (2) and the REM token. n also counts the token and the line end, so three code bytes
  // give n = 5 and n - 2 = 3.
  return Bytes(f.begin() + 21 + 2 + 6, f.begin() + 21 + 2 + 6 + (n - 2));
}

TEST_F(TapeWriterTest, Mode2RemLineAndItsMovers) {
  const Bytes code = {0xAA, 0xBB, 0xCC};
  // 0x5CD0 is 23760, the address that the loader's second line starts with USR. Code assembled
  // there is already in place inside the REM line, so the line holds the code and no mover.
  plant(0x5CD0, code);
  ASSERT_TRUE(writeTape(tape(ftTAP, "rem.tap", 0x5CD0, 3, 2, 0x5CD0)));
  EXPECT_EQ(remOf(fileBytes("rem.tap")), code);

  plant(0x8000, code);
  // Fifteen bytes of mover now stand before the three code bytes. The execution address is one
  // above the load address, so mixing up the two would show in the expected bytes.
  ASSERT_TRUE(writeTape(tape(ftTAP, "ldrr.tap", 0x8000, 3, 2, 0x8001)));
  Bytes expect = {0x00, 0x21, 0xE1, 0x5C, 0x11, 0x02, 0x80, 0x01, 0x03,
                  0x00, 0xED, 0xB8, 0xC3, 0x01, 0x80, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(remOf(fileBytes("ldrr.tap")), expect);
  // Above the BASIC-safe area the mover disables interrupts.
  plant(0xFD00, code);
  ASSERT_TRUE(writeTape(tape(ftTAP, "di.tap", 0xFD00, 3, 2, 0xFD00)));
  EXPECT_EQ(remOf(fileBytes("di.tap"))[0], 0xF3);

  // The target 0x5CD8 lies inside the REM line itself, which starts at 0x5CD0, so a mover running
  // there would be overwritten by the code it copies. The expected mover takes 29 bytes instead of
  // 15 and works in two stages.
  plant(0x5CD8, code);
  ASSERT_TRUE(writeTape(tape(ftTAP, "two.tap", 0x5CD8, 3, 2, 0x5CD8)));
  expect = {0xF3, 0x21, 0xDF, 0x5C, 0x11, 0xF2, 0xFF, 0x01, 0x0E, 0x00, 0xED,
            0xB0, 0xC3, 0xF2, 0xFF, 0x21, 0xED, 0x5C, 0x11, 0xD8, 0x5C, 0x01,
            0x03, 0x00, 0xED, 0xB0, 0xC3, 0xD8, 0x5C, 0xAA, 0xBB, 0xCC, 0x00};
  EXPECT_EQ(remOf(fileBytes("two.tap")), expect);
}

TEST_F(TapeWriterTest, UnknownModeAndAutomaticMode4) {
  // An unknown mode writes no file and says which mode it was.
  for (const TFileKind kind : {ftTAP, ftTZX}) {
    const std::string name = kind == ftTAP ? "m5.tap" : "m5.tzx";
    EXPECT_FALSE(writeTape(tape(kind, name, 0x8000, 3, 5, 0x8000)));
    EXPECT_FALSE(std::filesystem::exists(path(name)));
    EXPECT_TRUE(logHas(std::string("Error - this ") + (kind == ftTAP ? "TAP" : "TZX") +
                       " cannot be generated! There is no tape mode 5 (modes 0 to 4)."));
  }

  TFILE_Def e = tape(ftTZX, "auto4.tzx", 0, 0, 4, -1);
  e.bAuto = true;
  EXPECT_FALSE(writeTape(e));
  EXPECT_FALSE(std::filesystem::exists(path("auto4.tzx")));
  EXPECT_TRUE(
      logHas("ERROR! - this TZX file \"tape\" is attempting to be a mode-4 auto file, "
             "which doesn't make sense, I'm afraid..."));
}

// A tape that fails leaves no file of its own and an old file of the name
// as it was; the message names the format being written.
TEST_F(TapeWriterTest, NoRoomForTheLoaderLeavesTheOldFile) {
  window.model().combMachineType = 0;
  sharedImage().ResetMemoryMap(window.model(), &window);
  sharedImage().MachineKind = kMachine48K;
  for (const TFileKind kind : {ftTAP, ftTZX}) {
    const std::string name = kind == ftTAP ? "full.tap" : "full.tzx";
    ASSERT_TRUE(platform::writeWholeFile(path(name), std::string_view("the good tape")));
    for (uint32_t mode : {3u, 4u}) {
      TFILE_Def e = tape(kind, name, 0x8000, 0x8000, mode, 0x8000);
      e.BlockCnt = 1;
      // The block runs from 0x8000 to 0xFFFF, the top of a 48K machine's memory, which leaves the
      // loader no free place above the code.
      e.BlockList[0] = {0x8000, 0x8000};
      e.Param6 = 1;
      EXPECT_FALSE(writeTape(e));
      EXPECT_EQ(text(name), "the good tape");
      EXPECT_TRUE(logHas(std::string("Error - this ") + (kind == ftTAP ? "TAP" : "TZX") +
                         " cannot be generated! There's not enough free room for the loader."));
    }
  }
  // Just the two old files are in the folder, so the failed runs left no temporary file behind
  // either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), {}), 2);
}

// Modes 0 to 2 load and start at 16-bit addresses: anything beyond is
// refused rather than cut.
TEST_F(TapeWriterTest, StartAndExecutionAddressesBeyond64KAreRefused) {
  // A range may end at 0x10000 but not beyond: 0xFFFE + 3 is 0x10001 and is refused, while 0xFFFD
  // + 3 at the end of the test passes. Cut to 16 bits, the address 0x18000 would become the
  // plausible 0x8000, and the tape would start at the wrong place without a word.
  struct Case {
    uint32_t start, length, mode;
    int32_t exec;
    const char* message;
  } cases[] = {
      {0x10000, 3, 0, 0, "The block $10000, length $0003, does not fit below $10000."},
      {0xFFFE, 3, 0, 0, "The block $FFFE, length $0003, does not fit below $10000."},
      {0x10000, 3, 1, 0x8000, "The block $10000, length $0003, does not fit below $10000."},
      {0x8000, 3, 1, 0x12345, "The execution address $12345 is above $FFFF."},
      {0x8000, 3, 2, 0x18000, "The execution address $18000 is above $FFFF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(writeTape(tape(ftTAP, "far.tap", c.start, c.length, c.mode, c.exec)));
    EXPECT_FALSE(std::filesystem::exists(path("far.tap")));
    EXPECT_TRUE(logHas(std::string("Error - this TAP cannot be generated! ") + c.message));
  }
  // The top of the 64 KB still fits.
  EXPECT_TRUE(writeTape(tape(ftTAP, "top.tap", 0xFFFD, 3, 0, 0)));
}

TEST_F(TapeWriterTest, Mode4TimingSymbolsMustFitTheirFields) {
  // 70000 does not fit the 16-bit timing field. The value has to be refused before a file is
  // created, which the missing file below confirms.
  assembly->symbols.DefinePredefinedConstant("zx_custompulselength_one", 70000);
  TFILE_Def e = tape(ftTZX, "t4.tzx", 0x8000, 3, 4, 0x8000);
  e.BlockCnt = 1;
  e.BlockList[0] = {0x8000, 3};
  e.Param6 = 1;
  EXPECT_FALSE(writeTape(e));
  EXPECT_FALSE(std::filesystem::exists(path("t4.tzx")));
  EXPECT_TRUE(logHas("zx_custompulselength_one must be in the range 0..65535."));
}

TEST_F(TapeWriterTest, TheBasicSafeRange) {
  TBLOCK_LIST blocks{};
  blocks[0] = {0x8000, 0x100};
  blocks[1] = {0x5CDE, 0x10};
  // This range ends at 0xFCFF. One byte more reaches 0xFCFF + 1 = 0xFD00 and is refused, and so is
  // a start one below 0x5CDE.
  EXPECT_TRUE(CheckTapeSegments(0x5CDE, 0xFD00 - 0x5CDE - 1, 0, blocks));
  EXPECT_FALSE(CheckTapeSegments(0x5CDE, 0xFD00 - 0x5CDE, 0, blocks));
  EXPECT_FALSE(CheckTapeSegments(0x5CDD, 1, 0, blocks));
  EXPECT_TRUE(CheckTapeSegments(0x8000, 0x100, 2, blocks));
  // The main range is unchanged and still fits, so the refusal comes from the second block: it
  // ends at 0xFC00 + 0x100 = 0xFD00, one byte too far.
  blocks[1] = {0xFC00, 0x100};
  EXPECT_FALSE(CheckTapeSegments(0x8000, 0x100, 2, blocks));
  EXPECT_FALSE(CheckTapeSegments(0, 0, 0, blocks));  // an automatic entry
}

// Modes 1 and 3 frame what the loaders give them; until the loaders exist
// the tape says so instead.
TEST_F(TapeWriterTest, LoaderModesFrameTheLoaderAndItsStream) {
  plant(0x8000, {2, 3, 4, 5});
  TFILE_Def e = tape(ftTZX, "m3.tzx", 0x8000, 4, 3, 0x8000);
  e.BlockCnt = 1;
  e.BlockList[0] = {0x8000, 4};
  const bool ok = writeTape(e);
  ASSERT_TRUE(ok);
  const Bytes b = tzxBlocks(fileBytes("m3.tzx"));
  ASSERT_GT(b.size(), 24u + 5u + 20u);
  EXPECT_EQ(b[0], 0x10);
  EXPECT_EQ(b[24], 0x10);
  EXPECT_EQ(word(b, 25), 1000);
  // Skips the 24-byte header block, then the program block: 5 bytes of id, pause and length, and
  // as many data bytes as the length at 27 says. The turbo block follows directly.
  const std::size_t turbo = 24 + 5 + word(b, 27);
  ASSERT_LT(turbo + 19, b.size());
  EXPECT_EQ(b[turbo], 0x11);
  const Bytes timings(b.begin() + static_cast<std::ptrdiff_t>(turbo + 1),
                      b.begin() + static_cast<std::ptrdiff_t>(turbo + 16));
  EXPECT_EQ(timings, (Bytes{0x78, 0x08, 0x9B, 0x02, 0xDF, 0x02, 0x57, 0x03, 0xAE, 0x06, 0x97, 0x0C,
                            0x08, 0x00, 0x00}));
  // Behind the id and 15 bytes of timings stands a 24-bit length, low byte first. The data starts
  // 19 bytes into the block, and the next check shows that nothing follows it.
  const uint32_t length = b[turbo + 16] | (b[turbo + 17] << 8) | (b[turbo + 18] << 16);
  EXPECT_EQ(turbo + 19 + length, b.size());
  EXPECT_EQ(xorOf(b, turbo + 19, length), 0);
}

// A record stream past 64 KB has no TAP block to go in; TZX carries it in
// one turbo block with a 24-bit length.
TEST_F(TapeWriterTest, Mode3StreamsPast64KOnlyFitTzx) {
  // The lengths add up to 0x3E00 + 4 * 0x4000 = 0x13E00 bytes, which is above 0xFFFF even before
  // the stream adds its own record bytes.
  const std::vector<TBLOCK_DEFN> layout = {
      {0x8000, 0x3E00}, {0x14000, 0x4000}, {0x1C000, 0x4000}, {0x20000, 0x4000}, {0x24000, 0x4000}};
  for (const TBLOCK_DEFN& b : layout) plant(b.Base, b.Length, pattern);
  for (const TFileKind kind : {ftTAP, ftTZX}) {
    const std::string name = kind == ftTAP ? "big.tap" : "big.tzx";
    TFILE_Def e = tape(kind, name, 0x8000, 0x3E00, 3, 0x8000);
    e.BlockCnt = static_cast<int32_t>(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) e.BlockList[i] = layout[i];
    const bool ok = writeTape(e);
    if (kind == ftTAP) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(std::filesystem::exists(path(name)));
      EXPECT_TRUE(logHas("Error - sorry, this file is too long for a TAP file!"));
      continue;
    }
    ASSERT_TRUE(ok);
    const Bytes b = tzxBlocks(fileBytes(name));
    ASSERT_GT(b.size(), 29u);
    const std::size_t turbo = 24 + 5 + word(b, 27);
    ASSERT_LT(turbo + 19, b.size());
    EXPECT_EQ(b[turbo], 0x11);
    const uint32_t length = b[turbo + 16] | (b[turbo + 17] << 8) | (b[turbo + 18] << 16);
    EXPECT_GT(length, 0xFFFFu);
    EXPECT_EQ(turbo + 19 + length, b.size());
    // The outside reader is an extra check: without it installed, the test still stands on the
    // checks above.
    if (toolInstalled("tzxlist")) {
      const std::string list = tool("tzxlist " + path(name));
      EXPECT_NE(list.find("Turbo Speed Data"), std::string::npos) << list;
    }
  }
}

// Mode 1 takes the loader that returns to BASIC exactly when the code stays
// clear of BASIC and of that loader's resident part.
TEST_F(TapeWriterTest, Mode1ChoosesTheLoaderByTheBasicSafeRange) {
  struct Case {
    uint32_t start, length;
    bool basicSafe;
  } cases[] = {
      {0x8000, 0x100, true}, {0x5CDE, 0x100, true}, {0x5CDD, 0x100, false}, {0xFC00, 0x100, false}};
  // The two loaders differ in length; which is which follows from the first
  // case.
  uint16_t safeLength = 0, unsafeLength = 0;
  for (const Case& c : cases) {
    plant(c.start, 4, pattern);
    const bool ok = writeTape(tape(ftTAP, "m1.tap", c.start, c.length, 1, 0x8000));
    ASSERT_TRUE(ok) << std::hex << c.start;
    const Bytes f = fileBytes("m1.tap");
    ASSERT_GT(f.size(), 23u);
    // A length of 0 means that no case of this kind has been seen. The first one records its
    // program length, and later ones of the same kind must have the same. The final comparison
    // then shows that two different loaders were used.
    uint16_t& expected = c.basicSafe ? safeLength : unsafeLength;
    if (expected == 0) expected = word(f, 14);
    EXPECT_EQ(word(f, 14), expected) << std::hex << c.start;
    // The stream block behind the program: no flag byte, its XOR last.
    const std::size_t stream = 21 + 2 + word(f, 21);
    ASSERT_LT(stream + 2, f.size());
    EXPECT_EQ(stream + 2 + word(f, stream), f.size());
    EXPECT_EQ(xorOf(f, stream + 2, word(f, stream)), 0);
  }
  EXPECT_NE(safeLength, unsafeLength);
}

// Mode 4: the first stream plays at standard timings after the begin pause,
// the user's stream with the timings and end pause the source defines.
TEST_F(TapeWriterTest, Mode4StreamsTakeTheCustomTimings) {
  // The symbols are defined before the tape is written, since the writer takes the timings from
  // the symbol table. Those not defined here keep their standard values.
  SymbolTable& sym = assembly->symbols;
  sym.DefinePredefinedConstant("zx_custombeginpause", 250);
  sym.DefinePredefinedConstant("zx_custompulselength_pilot", 1000);
  sym.DefinePredefinedConstant("zx_custompulselength_zero", 400);
  sym.DefinePredefinedConstant("zx_customendpause", 3000);
  plant(0x8000, 0x20, pattern);
  plant(0x9000, 0x40, pattern);
  TFILE_Def e = tape(ftTZX, "m4.tzx", 0x8000, 0x20, 4, 0x8000);
  e.BlockCnt = 2;
  e.BlockList[0] = {0x8000, 0x20};
  e.BlockList[1] = {0x9000, 0x40};
  e.Param6 = 2;
  const bool ok = writeTape(e);
  ASSERT_TRUE(ok);
  const Bytes b = tzxBlocks(fileBytes("m4.tzx"));
  ASSERT_GT(b.size(), 29u);
  std::size_t at = 24 + 5 + word(b, 27);
  std::vector<Bytes> turbo;
  // Walks the turbo blocks one after another and keeps their 15 timing bytes. The check after the
  // loop that at equals the size shows that no other block follows them.
  while (at + 19 <= b.size() && b[at] == 0x11) {
    const uint32_t length = b[at + 16] | (b[at + 17] << 8) | (b[at + 18] << 16);
    turbo.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 16));
    EXPECT_EQ(xorOf(b, at + 19, length), 0);
    at += 19 + length;
  }
  EXPECT_EQ(at, b.size());
  ASSERT_EQ(turbo.size(), 2u);
  // The first stream keeps the standard pilot pulse although the source sets another one; just its
  // pause, at offset 13, comes from the symbols.
  EXPECT_EQ(word(turbo[0], 0), 2168);
  EXPECT_EQ(word(turbo[0], 13), 250);
  EXPECT_EQ(word(turbo[1], 0), 1000);
  // Offsets 2 and 10 have no symbol defined in this test, so the second stream shows the standard
  // 667 and 3223 between its custom values.
  EXPECT_EQ(word(turbo[1], 2), 667);
  EXPECT_EQ(word(turbo[1], 6), 400);
  EXPECT_EQ(word(turbo[1], 10), 3223);
  EXPECT_EQ(word(turbo[1], 13), 3000);
  if (toolInstalled("tzxlist")) {
    const std::string list = tool("tzxlist " + path("m4.tzx"));
    EXPECT_NE(list.find("Turbo Speed Data"), std::string::npos) << list;
    EXPECT_EQ(list.find("FAIL"), std::string::npos) << list;
  }
}

// --- Independent readers -------------------------------------------------------

TEST_F(TapeWriterTest, FuseUtilitiesReadOurTapes) {
  TARN_REQUIRE_TOOL("tzxlist");
  TARN_REQUIRE_TOOL("tapeconv");
  TARN_REQUIRE_TOOL("listbasic");
  const Bytes code = {0x3E, 0x02, 0xC9};
  plant(0x8000, code);
  ASSERT_TRUE(writeTape(tape(ftTZX, "m0.tzx", 0x8000, 3, 0, 0x8000)));
  ASSERT_TRUE(writeTape(tape(ftTAP, "m2.tap", 0x8000, 3, 2, 0x8000)));
  ASSERT_TRUE(writeTape(tape(ftTZX, "m2.tzx", 0x8000, 3, 2, 0x8000)));

  // Counts the places where what occurs, moving on by one character after a hit, so overlapping
  // matches would count separately.
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  std::string list = tool("tzxlist " + path("m0.tzx"));
  EXPECT_NE(list.find("Comment: hello"), std::string::npos) << list;
  EXPECT_NE(list.find("Bytes: \"tape      \" CODE  32768, 3"), std::string::npos) << list;
  EXPECT_EQ(count(list, "Standard Speed Data"), 2) << list;
  EXPECT_EQ(count(list, "(PASS)"), 2) << list;

  for (const char* name : {"m2.tzx", "m2.tap"}) {
    list = tool("tzxlist " + path(name));
    EXPECT_NE(list.find("Program: \"tape      \" LINE 2"), std::string::npos) << list;
    // 52 is the loader program's n + 34, where n = 18 covers the 15 bytes of mover and the three
    // code bytes.
    EXPECT_NE(list.find("Length: 52, includes variable length: 10"), std::string::npos) << list;
    EXPECT_EQ(count(list, "(PASS)"), 2) << list;
    EXPECT_EQ(count(list, "FAIL"), 0) << list;
  }

  tool("tapeconv " + path("m2.tap") + " " + path("conv.tzx"));
  // Turning TAP into TZX adds 3 bytes of id and pause to a block, and this tape has two blocks:
  // header and program.
  EXPECT_EQ(tzxBlocks(fileBytes("conv.tzx")).size(), fileBytes("m2.tap").size() + 2 * 3);

  const std::string basic = tool("listbasic " + path("m2.tap"));
  EXPECT_NE(basic.find("RANDOMIZE USR 23760"), std::string::npos) << basic;
  EXPECT_NE(basic.find("REM"), std::string::npos) << basic;
}

// --- Segmented stream ------------------------------------------------------

// Reads bytes at any bit position, most significant bit first.
class BitReader {
 public:
  // Keeps a reference, so the bytes must outlive the reader and must not be resized while it is in
  // use.
  explicit BitReader(const Bytes& b) : b_(b) {}
  bool bit() {
    // pos_ / 8 picks the byte and 7 - pos_ % 8 the bit: position 3 is bit 4 of byte 0. at() throws
    // behind the end, so a stream that is too short fails the test instead of reading foreign
    // memory.
    const bool v = (b_.at(pos_ / 8) >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return v;
  }
  uint8_t byte() {
    uint8_t v = 0;
    // Goes bit by bit, so a byte may span two bytes of the stream: from position 3 it takes five
    // bits of one and three of the next.
    for (int i = 0; i < 8; ++i) v = static_cast<uint8_t>(v << 1 | bit());
    return v;
  }
  std::size_t pos() const { return pos_; }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

struct Record {
  uint16_t address;
  uint8_t bank;
  uint32_t length;
};

class SegmentTest : public TapeWriterTest {
 protected:
  bool balance(const std::vector<TBLOCK_DEFN>& after, uint32_t delay, uint32_t segments,
               Bytes& stream) {
    TBLOCK_LIST blocks{};
    blocks[0] = {0x6000, 0x10};  // the first stream's block: never in this one
    for (std::size_t i = 0; i < after.size(); ++i) blocks[i + 1] = after[i];
    OutputContext ctx(*assembly);
    // The count includes block 0, hence size() + 1; the blocks of after start at index 1.
    return BalanceTapeSegments(ctx, static_cast<int32_t>(after.size() + 1), blocks, delay, segments,
                               stream);
  }
  // Plants the bytes that the stream's parameter records carry, beginning index cells into the
  // parameter area. Without extra bytes a record takes three: address low, address high and bank.
  void parameters(uint32_t index, Bytes values) {
    for (std::size_t i = 0; i < values.size(); ++i)
      sharedImage().MemCells[kSegmentParameterCell + index + i].Value = values[i];
  }
  // The data records up to the first parameter record or the end.
  static std::vector<Record> dataRecords(BitReader& r) {
    std::vector<Record> out;
    for (;;) {
      const uint8_t lo = r.byte(), hi = r.byte(), bank = r.byte();
      // A bank byte with its top bit set marks a parameter record or the end marker. Its first
      // three bytes are consumed by then, so the caller goes on reading with whatever follows
      // them.
      if (bank & 0x80) return out;
      const uint8_t len = r.byte();
      // The length is one byte, and 0 stands for 256, the longest record.
      const uint32_t n = len == 0 ? 256 : len;
      // The check byte is the XOR of the address, bank, length and data bytes. In the first test
      // below, 0x80 ^ 0x04 and the four data bytes give 0xC0.
      uint8_t check = lo ^ hi ^ bank ^ len;
      for (uint32_t i = 0; i < n; ++i) check ^= r.byte();
      EXPECT_EQ(r.byte(), check);
      out.push_back({static_cast<uint16_t>(lo | hi << 8), bank, n});
    }
  }
};

TEST_F(SegmentTest, OneSegmentBitForBit) {
  plant(0x8000, {0x11, 0x22, 0x33, 0x44});
  parameters(0, {0x34, 0x12, 0x05});
  Bytes s;
  ASSERT_TRUE(balance({{0x8000, 4}}, 0, 1, s));
  // The record, the parameter record, the bits 0 0 1, then the end piece
  // three bits late and the zero bits to the byte boundary.
  EXPECT_EQ(s, (Bytes{0x00, 0x80, 0x00, 0x04, 0x11, 0x22, 0x33, 0x44, 0xC0, 0x34, 0x12, 0x85, 0xA3,
                      0x3F, 0xFF, 0xFF, 0xFF, 0xE0, 0x00}));
}

TEST_F(SegmentTest, ShortHolesAreBridgedAndRecordsStayInTheirBank) {
  plant(0x8000, 0x100, pattern);
  plant(0x8103, 0x10, pattern);
  Bytes s;
  parameters(0, {0, 0, 0x7F});  // no start bits: the records after it stay byte aligned
  ASSERT_TRUE(balance({{0x8000, 0x100}, {0x8103, 0x10}}, 0, 1, s));
  EXPECT_TRUE(logHas("There's a parameter byte of $7F or $FF."));
  BitReader r(s);
  auto recs = dataRecords(r);
  // The parameter record may come before or after the second data record, so the records on both
  // sides of it are read and joined before they are checked.
  r.byte();  // the parameter record's check byte
  auto rest = dataRecords(r);
  recs.insert(recs.end(), rest.begin(), rest.end());
  ASSERT_EQ(recs.size(), 2u);
  // The first block ends at 0x80FF and the next begins at 0x8103. The hole of 3 bytes is loaded
  // along with it, so the record starts at 0x8100 and has 3 + 0x10 = 0x13 bytes. The hole of 6
  // bytes in the next case is left out.
  EXPECT_EQ(recs[1].address, 0x8100);
  EXPECT_EQ(recs[1].length, 0x13u);

  Bytes s2;
  // The parameter bytes planted above still apply, so this stream and the third one stay byte
  // aligned as well.
  ASSERT_TRUE(balance({{0x8000, 0x100}, {0x8106, 0x10}}, 0, 1, s2));
  BitReader r2(s2);
  recs = dataRecords(r2);
  r2.byte();
  rest = dataRecords(r2);
  recs.insert(recs.end(), rest.begin(), rest.end());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].address, 0x8106);
  EXPECT_EQ(recs[1].length, 0x10u);

  // Bank 2 ends at 0xBFFF; bank 3 is paged in at 0xC000.
  Bytes s3;
  ASSERT_TRUE(balance({{0x1BFF0, 0x20}}, 0, 1, s3));
  BitReader r3(s3);
  recs = dataRecords(r3);
  r3.byte();
  rest = dataRecords(r3);
  recs.insert(recs.end(), rest.begin(), rest.end());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].address, 0xBFF0);
  EXPECT_EQ(recs[0].bank, 0);
  EXPECT_EQ(recs[0].length, 16u);
  EXPECT_EQ(recs[1].address, 0xC000);
  EXPECT_EQ(recs[1].bank, 3);
}

TEST_F(SegmentTest, SegmentsWithExtraBytesAndDelay) {
  assembly->symbols.DefinePredefinedConstant("zx_customextradatacount", 2);
  plant(0x8000, 0x300, pattern);
  // With two extra bytes a segment's parameters take 3 + 2 = 5 cells. The last of them is 0xE0 +
  // s, which tells the loop below whose record it is reading.
  for (uint32_t s = 0; s < 3; ++s)
    parameters(s * 5, {static_cast<uint8_t>(s), 0x90, static_cast<uint8_t>(s + 1), 0xE0,
                       static_cast<uint8_t>(0xE0 + s)});
  Bytes stream;
  ASSERT_TRUE(balance({{0x8000, 0x300}}, 5, 3, stream));
  BitReader r(stream);
  uint32_t loaded = 0;
  for (uint32_t s = 0; s < 3; ++s) {
    const auto recs = dataRecords(r);
    EXPECT_EQ(recs.size(), s == 0 ? 1u : recs.size());
    for (const Record& rec : recs) loaded += rec.length;
    // The parameter record: address and bank read, then the extra bytes.
    EXPECT_EQ(r.byte(), 0xE0);
    EXPECT_EQ(r.byte(), 0xE0 + s);
    r.byte();  // check
    // The delay of 5 gives 5 + 2 = 7 zero bits before the one bit; a delay of 0 gives the 0 0 1 of
    // the one-segment test. From here on the stream is byte aligned again, as 8 bits were added.
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(r.bit()) << s;
    EXPECT_TRUE(r.bit());
    // Each segment ends at the first record boundary at or past s/3 of it.
    if (s > 0) {
      // For 0x300 bytes in 3 segments, at least 0x100 must be loaded after segment 1 and 0x200
      // after segment 2. What remains comes after the last parameter record.
      EXPECT_GE(loaded, 0x300u * s / 3);
    }
  }
  const auto last = dataRecords(r);
  for (const Record& rec : last) loaded += rec.length;
  EXPECT_EQ(loaded, 0x300u);
  // dataRecords read the end marker's FF FF FF; then the extra FFs, check,
  // 0x00 and padding to the byte boundary.
  EXPECT_EQ(r.byte(), 0xFF);
  EXPECT_EQ(r.byte(), 0xFF);
  EXPECT_EQ(r.byte(), 0xFF);  // the check byte of five 0xFF
  EXPECT_EQ(r.byte(), 0x00);
  // Rounding the position up to whole bytes must give the stream's size, so nothing follows the
  // end piece except fewer than 8 padding bits.
  EXPECT_EQ((r.pos() + 7) / 8, stream.size());
}

TEST_F(SegmentTest, SegmentCountsWithoutARecordSizeAreErrors) {
  plant(0x8000, {1, 2, 3, 4});
  Bytes s;
  EXPECT_FALSE(balance({{0x8000, 4}}, 0, 0, s));
  EXPECT_TRUE(logHas("needs at least one segment"));
  // Four bytes allow up to 2 * 4 = 8 segments, so 9 is the first count that is refused.
  EXPECT_FALSE(balance({{0x8000, 4}}, 0, 9, s));
  EXPECT_TRUE(logHas("more than twice as many segments as bytes"));
  // No data at all is no error: parameter records and the end piece only.
  EXPECT_TRUE(balance({}, 0, 2, s));
  EXPECT_FALSE(s.empty());
}

TEST_F(SegmentTest, AnOverlongStreamIsCutWithOneError) {
  plant(0x8000, {1, 2, 3, 4});
  Bytes s;
  // 3,000,000 delay bits are 375,000 bytes for a single segment. The call still returns true: a
  // cut stream is reported in the log and not by the result.
  ASSERT_TRUE(balance({{0x8000, 4}}, 3'000'000, 2, s));
  EXPECT_EQ(s.size(), kSegmentedStreamMax);
  int errors = 0;
  for (const std::string& line : window.model().mDebugMemo.lines())
    errors += line == "Address error in TZX parameters";
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace tarn
