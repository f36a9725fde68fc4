// Every instruction form the encoders know (each register, condition,
// displacement limit and end of an immediate range), assembled by us and by
// GNU as for the Z80 (Debian's binutils-z80), byte for byte. The pseudo
// instructions have no counterpart there; EncodersTest keeps their bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AsmFixture.h"

namespace tarn {
namespace {

// compare() writes this address into our source as the literal " org $8000", so the two must
// change together. GNU as gets no org, so only offsets from this base can be compared, and a
// corpus line must not encode its own absolute address.
constexpr uint32_t kOrg = 0x8000;
const char* const kGnuAs = "z80-unknown-coff-as";
const char* const kGnuObjcopy = "z80-unknown-coff-objcopy";

// The shell's own lookup decides, with exit status 0 meaning found. The name goes into the command
// unquoted, so pass plain program names only.
bool toolInstalled(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

const std::vector<std::string> kRegs = {"b", "c", "d", "e", "h", "l", "a"};
const std::vector<std::string> kHalves = {"ixh", "ixl", "iyh", "iyl"};
const std::vector<std::string> kConds = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
// Both readings of a byte are covered at their ends: -128 and 127 signed, 0 and 255 unsigned.
const std::vector<std::string> kBytes = {"-128", "0", "127", "255"};
// 4660 is 0x1234, whose two halves differ, so a swapped byte order shows up. 0 and 65535 would
// hide it.
const std::vector<std::string> kWords = {"0", "4660", "65535", "-32768"};
const std::vector<std::string> kAddrs = {"0", "4660", "65535"};

// (ix+d) and (iy+d) at each end of the displacement range and around 0.
std::vector<std::string> indexOperands() {
  std::vector<std::string> out;
  for (const char* ix : {"ix", "iy"}) {
    // The bare form has no displacement written at all and must still encode a zero one, just as
    // "+0" does.
    out.push_back(std::string("(") + ix + ")");
    for (const char* d : {"-128", "-1", "+0", "+1", "+127"})
      out.push_back(std::string("(") + ix + d + ")");
  }
  return out;
}

// One DD or FD prefix covers the whole instruction, so ixh can pair with ixl but not with iyl. The
// first two letters of the name tell which prefix is needed.
bool sameIndex(const std::string& a, const std::string& b) {
  return a.substr(0, 2) == b.substr(0, 2);
}

std::vector<std::string> z80Corpus() {
  std::vector<std::string> s;
  // The leading space keeps the mnemonic out of the label column. It also lets compare() put
  // "L12:" straight in front of a line.
  auto add = [&](const std::string& line) { s.push_back(" " + line); };
  const std::vector<std::string> idx = indexOperands();

  // 8-bit loads.
  for (const auto& d : kRegs) {
    for (const auto& r : kRegs) add("ld " + d + "," + r);
    add("ld " + d + ",(hl)");
    add("ld (hl)," + d);
    for (const auto& m : idx) {
      add("ld " + d + "," + m);
      add("ld " + m + "," + d);
    }
    for (const auto& n : kBytes) add("ld " + d + "," + n);
  }
  for (const auto& x : kHalves) {
    // h and l are left out because under an index prefix their register codes mean the index
    // halves, so "ld ixh,h" has no encoding.
    for (const char* r : {"b", "c", "d", "e", "a"}) {
      add("ld " + x + "," + r);
      add(std::string("ld ") + r + "," + x);
    }
    for (const auto& y : kHalves)
      if (sameIndex(x, y)) add("ld " + x + "," + y);
    for (const auto& n : kBytes) add("ld " + x + "," + n);
  }
  for (const auto& n : kBytes) {
    add("ld (hl)," + n);
    for (const auto& m : idx) add("ld " + m + "," + n);
  }
  add("ld a,(bc)");
  add("ld a,(de)");
  add("ld (bc),a");
  add("ld (de),a");
  for (const auto& nn : kAddrs) {
    add("ld a,(" + nn + ")");
    add("ld (" + nn + "),a");
  }
  add("ld a,i");
  add("ld a,r");
  add("ld i,a");
  add("ld r,a");

  // 16-bit loads and the stack.
  for (const char* rr : {"bc", "de", "hl", "sp", "ix", "iy"}) {
    for (const auto& nn : kWords) add(std::string("ld ") + rr + "," + nn);
    for (const auto& nn : kAddrs) {
      add(std::string("ld ") + rr + ",(" + nn + ")");
      add("ld (" + nn + ")," + rr);
    }
  }
  add("ld sp,hl");
  add("ld sp,ix");
  add("ld sp,iy");
  for (const char* rr : {"af", "bc", "de", "hl", "ix", "iy"}) {
    add(std::string("push ") + rr);
    add(std::string("pop ") + rr);
  }
  add("ex af,af'");
  add("ex de,hl");
  add("ex (sp),hl");
  add("ex (sp),ix");
  add("ex (sp),iy");

  // Arithmetic and logic.
  const std::vector<std::string> withA = {"add a,", "adc a,", "sbc a,"};
  // These five are written without the accumulator, the three above with "a,". Each string ends in
  // its own space or comma, so an operand can be appended directly.
  const std::vector<std::string> bare = {"sub ", "and ", "xor ", "or ", "cp "};
  std::vector<std::string> alu = withA;
  alu.insert(alu.end(), bare.begin(), bare.end());
  for (const auto& op : alu) {
    for (const auto& r : kRegs) add(op + r);
    for (const auto& x : kHalves) add(op + x);
    add(op + "(hl)");
    for (const auto& m : idx) add(op + m);
    for (const auto& n : kBytes) add(op + n);
  }
  for (const char* rr : {"bc", "de", "hl", "sp"}) {
    add(std::string("add hl,") + rr);
    add(std::string("adc hl,") + rr);
    add(std::string("sbc hl,") + rr);
  }
  for (const char* ix : {"ix", "iy"})
    for (const char* rr : {"bc", "de", "sp"}) add(std::string("add ") + ix + "," + rr);
  // The index prefix turns the hl slot of "add hl,rr" into the index register itself. The only
  // fourth operand is therefore the same register, never hl or the other index register.
  add("add ix,ix");
  add("add iy,iy");
  for (const char* op : {"inc ", "dec "}) {
    for (const auto& r : kRegs) add(op + r);
    for (const auto& x : kHalves) add(op + x);
    add(std::string(op) + "(hl)");
    for (const auto& m : idx) add(op + m);
    for (const char* rr : {"bc", "de", "hl", "sp", "ix", "iy"}) add(std::string(op) + rr);
  }

  // Rotates, shifts and bits, with the undocumented copy forms.
  for (const char* op : {"rlc ", "rrc ", "rl ", "rr ", "sla ", "sra ", "sll ", "srl "}) {
    for (const auto& r : kRegs) add(op + r);
    add(std::string(op) + "(hl)");
    for (const auto& m : idx) {
      add(op + m);
      // The copy form stores the result in memory and in the named register as well.
      for (const auto& r : kRegs) add(op + m + "," + r);
    }
  }
  for (int bit = 0; bit < 8; ++bit) {
    const std::string b = std::to_string(bit);
    for (const char* op : {"bit ", "res ", "set "}) {
      for (const auto& r : kRegs) add(op + b + "," + r);
      add(op + b + ",(hl)");
      add(op + b + ",(ix+5)");
      add(op + b + ",(iy-128)");
    }
    // bit writes no result back, so only res and set have a copy form.
    for (const char* op : {"res ", "set "})
      for (const auto& r : kRegs) add(op + b + ",(ix+127)," + r);
  }

  // Jumps, calls, returns.
  for (const auto& nn : kAddrs) {
    add("jp " + nn);
    add("call " + nn);
    for (const auto& cc : kConds) {
      add("jp " + cc + "," + nn);
      add("call " + cc + "," + nn);
    }
  }
  add("jp (hl)");
  add("jp (ix)");
  add("jp (iy)");
  // A relative jump counts from the byte after its two-byte instruction. "$+129" therefore gives
  // 127 and "$-126" gives -128, the two limits, while "$" gives -2 and "$+2" gives 0.
  for (const char* target : {"$+129", "$-126", "$", "$+2"}) {
    add(std::string("jr ") + target);
    add(std::string("djnz ") + target);
    for (const char* cc : {"nz", "z", "nc", "c"}) add(std::string("jr ") + cc + "," + target);
  }
  add("ret");
  for (const auto& cc : kConds) add("ret " + cc);
  // The eight restart addresses, 0 to 56 in steps of 8, written in decimal.
  for (int t = 0; t <= 0x38; t += 8) add("rst " + std::to_string(t));

  // Interrupt modes and ports.
  add("im 0");
  add("im 1");
  add("im 2");
  for (const auto& r : kRegs) {
    add("in " + r + ",(c)");
    add("out (c)," + r);
  }
  // Two spellings of one opcode, the input that sets flags without keeping the byte.
  add("in f,(c)");
  add("in (c)");
  add("out (c),0");
  for (const char* n : {"0", "127", "255"}) {
    add(std::string("in a,(") + n + ")");
    add(std::string("out (") + n + "),a");
  }
  return s;
}

std::vector<std::string> z80nCorpus() {
  std::vector<std::string> s;
  for (const auto& nn : kWords) {
    s.push_back(" push " + nn);
    s.push_back(" add hl," + nn);
    s.push_back(" add de," + nn);
    s.push_back(" add bc," + nn);
  }
  s.push_back(" add hl,a");
  s.push_back(" add de,a");
  s.push_back(" add bc,a");
  s.push_back(" jp (c)");
  return s;
}

class EncoderCorpus : public AsmFixture {
 protected:
  void SetUp() override {
    if (toolInstalled(kGnuAs) && toolInstalled(kGnuObjcopy)) return;
    const char* ci = std::getenv("CI");
    // A missing tool fails the run when CI is exactly "true", so the comparison cannot drop out
    // there unnoticed. Elsewhere the test is skipped. Either way the test body does not run.
    if (ci && std::string(ci) == "true") {
      FAIL() << kGnuAs << " is not installed (package binutils-z80; run scripts/setup.sh)";
    }
    GTEST_SKIP() << kGnuAs << " is not installed (package binutils-z80); corpus not compared";
  }

  // The bytes GNU as makes of Lines, or an empty vector with Error set.
  std::vector<uint8_t> gnuAssemble(const std::vector<std::string>& lines, const char* march,
                                   std::string& error) {
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "tarn-corpus-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place and returns a pointer into the same buffer, so
    // dirTemplate has to be a writable string that outlives dir.
    const char* dir = mkdtemp(dirTemplate.data());
    if (!dir) {
      error = "cannot create a temporary folder";
      return {};
    }
    const std::filesystem::path base(dir);
    {
      // The inner block closes the stream, which flushes the source to disk before the assembler
      // reads it.
      std::ofstream src(base / "corpus.s");
      for (const auto& l : lines) src << l << "\n";
    }
    // q opens a single quote that each use closes after the file name, as in q + "corpus.o'". This
    // keeps a path with spaces in one piece.
    const std::string q = "'" + base.string() + "/";
    // objcopy runs only if the assembler succeeded, and it appends to the same log, so the exit
    // status and the log cover both steps.
    const std::string cmd = std::string(kGnuAs) + " -march=" + march + " -o " + q + "corpus.o' " +
                            q + "corpus.s' >" + q + "as.log' 2>&1 && " + kGnuObjcopy +
                            " -O binary " + q + "corpus.o' " + q + "corpus.bin' >>" + q +
                            "as.log' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::vector<uint8_t> out;
    if (rc != 0) {
      std::ifstream logFile(base / "as.log");
      error = std::string(std::istreambuf_iterator<char>(logFile), {});
    } else {
      std::ifstream bin(base / "corpus.bin", std::ios::binary);
      out.assign(std::istreambuf_iterator<char>(bin), {});
    }
    // With an error code, a failed clean-up does not throw and the bytes already read are still
    // returned.
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return out;
  }

  void compare(const std::vector<std::string>& corpus, const std::vector<std::string>& options,
               const char* march) {
    std::string error;
    const std::vector<uint8_t> theirs = gnuAssemble(corpus, march, error);
    ASSERT_TRUE(error.empty()) << "GNU as refused the corpus:\n" << error;
    // This also catches a tool that failed without printing anything, since the error text is then
    // empty too.
    ASSERT_FALSE(theirs.empty());

    // Ours, with a label on every line to find a difference again.
    std::vector<std::string> src{" org $8000"};
    // Options stand before the first corpus line so that they hold for all of it. They must plant
    // no bytes, or every offset would shift against GNU's.
    src.insert(src.end(), options.begin(), options.end());
    for (std::size_t i = 0; i < corpus.size(); ++i)
      src.push_back("L" + std::to_string(i) + ":" + corpus[i]);
    // The address of Lend is the end of the corpus, so its offset is our length. The nop itself is
    // not counted.
    src.push_back("Lend: nop");
    const bool ok = assemble(src);
    if (!ok) {
      std::string l;
      for (const auto& line : log()) l += line + "\n";
      FAIL() << "our assembly failed:\n" << l;
    }
    auto offsetOf = [&](const std::string& name) {
      const TRec* r = assembly->symbols.FindSymbol(name);
      // A label that is not found gives -1, which no real offset can be.
      return r ? r->Val.Int() - static_cast<int32_t>(kOrg) : -1;
    };
    const int32_t ourLength = offsetOf("Lend");
    // Exactly as many bytes as GNU produced are read, so both vectors can be indexed with the same
    // bound.
    const std::vector<uint8_t> ours = bytes(kOrg, static_cast<int>(theirs.size()));
    std::size_t diff = 0;
    while (diff < theirs.size() && ours[diff] == theirs[diff]) ++diff;
    // Equal bytes are not enough. Ours could run on past their end, or be one byte short where the
    // 00 of the closing nop happens to match their last byte.
    if (diff == theirs.size() && ourLength == static_cast<int32_t>(theirs.size())) return;

    // The line whose bytes hold the first difference.
    std::size_t line = 0;
    while (line + 1 < corpus.size() &&
           offsetOf("L" + std::to_string(line + 1)) <= static_cast<int32_t>(diff))
      ++line;
    std::ostringstream msg;
    msg << "first difference at offset " << diff << " (our length " << ourLength << ", theirs "
        << theirs.size() << "), line \"" << corpus[line] << "\"\n  ours:  ";
    const std::size_t from = static_cast<std::size_t>(offsetOf("L" + std::to_string(line)));
    // Six bytes from the start of the line are shown, not from the difference, so the prefix and
    // opcode are visible. The int casts make them print as numbers rather than characters.
    for (std::size_t i = from; i < from + 6 && i < theirs.size(); ++i)
      msg << std::hex << int(ours[i]) << ' ';
    msg << "\n  theirs: ";
    for (std::size_t i = from; i < from + 6 && i < theirs.size(); ++i)
      msg << std::hex << int(theirs[i]) << ' ';
    ADD_FAILURE() << msg.str();
  }
};

TEST_F(EncoderCorpus, Z80FormsMatchGnuAs) {
  compare(z80Corpus(), {}, "z80+full");
}

// With the Next forms on, the Z80 forms stay as they were.
TEST_F(EncoderCorpus, Z80NFormsMatchGnuAs) {
  // The Next forms come first and the whole Z80 corpus follows. Its jumps are written relative to
  // $, so the shifted position leaves their bytes unchanged.
  std::vector<std::string> corpus = z80nCorpus();
  const std::vector<std::string> z80 = z80Corpus();
  corpus.insert(corpus.end(), z80.begin(), z80.end());
  // The option line goes to our source only; GNU as gets its instruction set from the march
  // argument.
  compare(corpus, {" qoSupportNext = 1"}, "z80n+full");
}

}  // namespace
}  // namespace tarn
