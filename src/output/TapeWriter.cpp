// The five tape modes, built the same way for TAP and TZX files.
#include "output/TapeWriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/CommonServices.h"
#include "assembler/SymbolTable.h"
#include "memory/Machine.h"
#include "memory/MemoryImage.h"
#include "memory/Z80Registers.h"
#include "output/OutBytes.h"
#include "output/SegmentedStream.h"
#include "output/TapeLoaders.h"
#include "output/UsedMemory.h"
#include "output/Writers.h"
#include "platform/TextFormat.h"
#include "window/WindowModel.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

constexpr uint32_t kBasicSafeLow = 0x5CDE;
constexpr uint32_t kBasicSafeHigh = 0xFD00;
constexpr uint16_t kLoaderDataPause = 1000;
constexpr uint32_t kRemCodeAddress = kBasicLoaderCodeAddress;  // 0x5CD0

// The execution address an entry asks for; a negative one stands for the
// PC register, which the directives set when they queue the entry and the
// register presets of the final pass may have replaced.
uint32_t entryExec(OutputContext& ctx, const TFILE_Def& e) {
  const auto exec = static_cast<int32_t>(e.Param4);
  if (exec >= 0) return static_cast<uint32_t>(exec);
  if (ctx.registers) return ctx.registers->PC;
  AssemblerDriver& driver = ctx.assembly.driver;
  if (driver.registers) return driver.registers->PC;
  Z80Registers spare;
  driver.ApplyRegisterPresets(spare);
  if (driver.bEndPCSet) spare.PC = static_cast<uint16_t>(driver.EndPC);
  return spare.PC;
}

class TapeBuild {
 public:
  TapeBuild(OutputContext& ctx, const TFILE_Def& e, const TapeFraming& framing)
      : ctx_(ctx),
        e_(e),
        framing_(framing),
        out_(OutputBuffersOf(ctx)),
        model_(ctx.window.model()),
        tapeName_(e.UnitName),
        start_(e.Param1),
        length_(e.Param2),
        blockCount_(std::clamp(e.BlockCnt, 0, kBlockListSize)),
        blocks_(e.BlockList) {}

  bool run() {
    exec_ = entryExec(ctx_, e_);
    dump();
    basicSafe_ = CheckTapeSegments(start_, length_, blockCount_, blocks_);
    out_.ClearOutBytes();
    framing_.begin(out_, e_.Comment, tapeName_);
    bool ok = true;
    switch (e_.Param3) {
      case 0:
        ok = codeBlock();
        break;
      case 1:
        ok = screenLoader();
        break;
      case 2:
        ok = remCode();
        break;
      case 3:
        ok = blockLoader();
        break;
      case 4:
        ok = userLoader();
        break;
      default:
        ok = refuse(cannotBeGenerated() + "There is no tape mode " + std::to_string(e_.Param3) +
                    " (modes 0 to 4).");
        break;
    }
    // A tape that failed is not written at all: an old file of the name
    // stays as it was.
    if (!ok) return false;
    return SaveOutputFile(ctx_, e_.FileName, out_.outData());
  }

 private:
  void log(const std::string& line) { OutputLog(ctx_, line); }
  void debug(const std::string& line) { UserDebugLog(model_, line); }
  void dumpBlock(int32_t i, const TBLOCK_DEFN& b) {
    debug("");
    debug(" Blk          " + std::to_string(i));
    debug(" Base:        $" + hex8(b.Base));
    debug(" Length:      $" + hex8(b.Length));
  }

  void dump() {
    debug(std::string(framing_.formatName()) + "_File");
    debug("");
    debug("FN:           " + quoted(e_.FileName));
    debug("Comment:      " + quoted(e_.Comment));
    debug("ZX Filename:  " + quoted(e_.UnitName));
    debug("Start:        $" + hex8(e_.Param1));
    debug("Length:       $" + hex8(e_.Param2));
    debug("Options:      $" + hex8(e_.Param3));
    debug("Exec:         $" + hex8(exec_));
    debug("BorderOpts:   $" + hex8(e_.Param5));
    debug("NoOfSegments: $" + hex8(e_.Param6));
    debug("Delay:        $" + hex8(e_.Param7));
    debug("BlockCnt:     " + std::to_string(e_.BlockCnt));
    debug(std::string("bAuto:        ") + (e_.bAuto ? "True" : "False"));
    for (int32_t i = 0; i < blockCount_; ++i) dumpBlock(i, blocks_[static_cast<std::size_t>(i)]);
    debug("");
  }

  // Ends the tape here: nothing is written.
  bool refuse(const std::string& line) {
    log(line);
    return false;
  }
  std::string cannotBeGenerated() const { return TapeCannotBeGenerated(framing_.formatName()); }
  // Modes 0 to 2 load at 16-bit addresses: a block or an execution address
  // beyond 0xFFFF would load or start somewhere else.
  bool fitsBelow64K(bool withExec) {
    if (uint64_t{start_} + length_ > 0x10000)
      return refuse(cannotBeGenerated() + "The block $" + hexDigits(start_, 4) + ", length $" +
                    hexDigits(length_, 4) + ", does not fit below $10000.");
    if (withExec && exec_ > 0xFFFF)
      return refuse(cannotBeGenerated() + "The execution address $" + hexDigits(exec_, 4) +
                    " is above $FFFF.");
    return true;
  }
  bool tooLong() { return refuse(TapeTooLongMessage(framing_)); }

  void highPagesWarning() {
    if (FindUsedBytesHighPages(ctx_.memory, model_))
      log(std::string("WARNING! - this ") + framing_.formatName() + " file " + quoted(tapeName_) +
          " isn't saving everything! Use mode 3?");
  }

  void autoRange(bool includeScreen) {
    if (e_.bAuto) FindUsedBytesBase48K(ctx_.memory, model_, start_, length_, includeScreen);
    highPagesWarning();
  }

  uint8_t imageByte(uint32_t address) const {
    return ctx_.memory.MemCells[ctx_.memory.MapAddressToCell(address)].Value;
  }

  void appendImageBytes(std::vector<uint8_t>& to, uint32_t address, uint32_t count) const {
    to.reserve(to.size() + count);
    for (uint32_t i = 0; i < count; ++i) to.push_back(imageByte(address + i));
  }

  // A standard-speed block without a flag byte: the loaders read the stream
  // from its first byte.
  bool headerlessBlock(std::span<const uint8_t> stream) {
    if (stream.size() + 1 > kTapeBlockLengthMax) return false;
    framing_.standardBlock(out_, static_cast<uint16_t>(stream.size() + 1));
    AppendTapeBytesAndChecksum(out_, stream, 0);
    return true;
  }

  bool basicLoader(std::span<const uint8_t> code) {
    if (!TapeBasicLoaderFits(static_cast<uint32_t>(code.size()))) return false;
    TapeBasicLoader(out_, framing_.kind(), tapeName_, code, kLoaderDataPause);
    return true;
  }

  // The loader the installers left in Loader: its first L bytes go to tape.
  std::span<const uint8_t> loaderCode(uint32_t L) const {
    return {loader_.data(), std::min<std::size_t>(L, loader_.size())};
  }

  // Mode 0: a header and the code, loaded where it was assembled.
  bool codeBlock() {
    if (e_.bAuto) FindUsedBytesBase48K(ctx_.memory, model_, start_, length_, true);
    highPagesWarning();
    if (length_ + 2 > kTapeBlockLengthMax) return tooLong();
    if (!fitsBelow64K(false)) return false;
    framing_.codeHeader(out_, tapeName_, static_cast<uint16_t>(start_),
                        static_cast<uint16_t>(length_));
    std::vector<uint8_t> data;
    appendImageBytes(data, start_, length_);
    framing_.standardBlock(out_, static_cast<uint16_t>(length_ + 2));
    out_.AppendOutByte(kTapeDataFlag);
    AppendTapeBytesAndChecksum(out_, data, kTapeDataFlag);
    return true;
  }

  // Mode 1: the 48K loader paints the screen while the code loads.
  bool screenLoader() {
    autoRange(false);
    if (!fitsBelow64K(true)) return false;
    std::vector<uint8_t> stream;
    uint8_t n = 1;
    // The loader form is the one installed below, and it stores no more
    // than the block's bytes, though the stream's last chunk carries more.
    if (!TapeLoadingScreen(ctx_, start_, length_, static_cast<uint16_t>(exec_), stream, n,
                           basicSafe_))
      return false;
    const uint32_t L =
        basicSafe_
            ? InstallLoader48EI(n, static_cast<uint16_t>(start_), e_.Param5, loader_, length_)
            : InstallLoader48DI(n, static_cast<uint16_t>(start_), e_.Param5, loader_, length_);
    if (!basicLoader(loaderCode(L))) return tooLong();
    if (!headerlessBlock(stream)) return tooLong();
    return true;
  }

  // Mode 2: the code in the REM line, moved into place by a short mover
  // unless it was assembled for the REM line itself.
  bool remCode() {
    autoRange(false);
    if (!fitsBelow64K(true)) return false;
    const uint32_t len = length_;
    const auto w = [](std::vector<uint8_t>& v, uint32_t value) {
      v.push_back(static_cast<uint8_t>(value));
      v.push_back(static_cast<uint8_t>(value >> 8));
    };
    std::vector<uint8_t> rem;
    if (start_ == kRemCodeAddress) {
      appendImageBytes(rem, start_, len);
    } else if (start_ > kBasicSafeLow) {
      // The code follows this 15-byte mover and is copied upwards from its
      // last byte, so a destination overlapping the REM line is safe.
      rem.push_back(basicSafe_ ? 0x00 : 0xF3);  // NOP or DI
      rem.push_back(0x21);                      // LD HL, last byte as loaded
      w(rem, kBasicSafeLow + len);
      rem.push_back(0x11);  // LD DE, last byte's home
      w(rem, start_ + len - 1);
      rem.push_back(0x01);  // LD BC, length
      w(rem, len);
      rem.push_back(0xED);  // LDDR
      rem.push_back(0xB8);
      rem.push_back(0xC3);  // JP exec
      w(rem, exec_);
      appendImageBytes(rem, start_, len);
    } else {
      // The code belongs below or inside the REM line: a 14-byte second stage
      // copied to the top of memory moves it down from there.
      static constexpr uint8_t kFirstStage[] = {0xF3, 0x21, 0xDF, 0x5C, 0x11, 0xF2, 0xFF, 0x01,
                                                0x0E, 0x00, 0xED, 0xB0, 0xC3, 0xF2, 0xFF};
      rem.assign(std::begin(kFirstStage), std::end(kFirstStage));
      rem.push_back(0x21);  // LD HL, the code as loaded
      rem.push_back(0xED);
      rem.push_back(0x5C);
      rem.push_back(0x11);  // LD DE, start
      w(rem, start_);
      rem.push_back(0x01);  // LD BC, length
      w(rem, len);
      rem.push_back(0xED);  // LDIR
      rem.push_back(0xB0);
      rem.push_back(0xC3);  // JP exec
      w(rem, exec_);
      appendImageBytes(rem, start_, len);
      rem.push_back(0x00);
    }
    if (!basicLoader(rem)) return tooLong();
    return true;
  }

  // Mode 3: the record loader brings the blocks into any bank.
  bool blockLoader() {
    if (e_.bAuto) {
      int32_t found = 0;
      FindUsedBytes(ctx_.memory, model_, found, blocks_);
      blockCount_ = std::clamp(found, 0, kBlockListSize);
      for (int32_t i = 0; i < blockCount_; ++i) dumpBlock(i, blocks_[static_cast<std::size_t>(i)]);
    }
    std::vector<uint8_t> stream;
    uint16_t page = 0;
    if (!PlaceTapeLoader(ctx_, basicSafe_, e_.Param5, IsModel48K(model_), blocks_, blockCount_,
                         exec_, stream, page, framing_.formatName()))
      return false;  // reported by the placement; nothing is written
    const uint32_t L = InstallLoader128(basicSafe_, e_.Param5, page, loader_);
    if (!basicLoader(loaderCode(L))) return tooLong();
    if (!framing_.recordStream(out_, stream, TzxTurboTimings{}, 0)) return tooLong();
    return true;
  }

  // A 16-bit timing or pause from a symbol; a value that does not fit is an
  // error rather than a different timing.
  bool timingSymbol(const char* name, uint16_t fallback, uint16_t& value) {
    const int32_t v = GetSymbolInt(ctx_.assembly.symbols, name, fallback);
    if (v < 0 || v > 0xFFFF)
      return refuse(cannotBeGenerated() + name + " must be in the range 0..65535.");
    value = static_cast<uint16_t>(v);
    return true;
  }

  // Mode 4: block 0 (the user's loader) and the screen through the record
  // loader, then the other blocks as a segmented stream for the user's
  // loader.
  bool userLoader() {
    if (e_.bAuto)
      return refuse(std::string("ERROR! - this ") + framing_.formatName() + " file " +
                    quoted(tapeName_) +
                    " is attempting to be a mode-4 auto file, which doesn't make sense, I'm "
                    "afraid...");
    uint16_t beginPause = 0, endPause = 0;
    TzxTurboTimings custom;
    if (framing_.customTimings()) {
      if (!timingSymbol("zx_custombeginpause", 0, beginPause) ||
          !timingSymbol("zx_custompulselength_pilot", custom.pilot, custom.pilot) ||
          !timingSymbol("zx_custompulselength_sync1", custom.sync1, custom.sync1) ||
          !timingSymbol("zx_custompulselength_sync2", custom.sync2, custom.sync2) ||
          !timingSymbol("zx_custompulselength_zero", custom.zero, custom.zero) ||
          !timingSymbol("zx_custompulselength_one", custom.one, custom.one) ||
          !timingSymbol("zx_custompilotlength", custom.pilotLength, custom.pilotLength) ||
          !timingSymbol("zx_customendpause", 0, endPause))
        return false;
    }
    std::vector<uint8_t> first;
    uint16_t page = 0;
    if (!PlaceTapeLoader(ctx_, false, e_.Param5, IsModel48K(model_), blocks_, 1, exec_, first, page,
                         framing_.formatName()))
      return false;  // reported by the placement; nothing is written
    const uint32_t L = InstallLoader128(false, e_.Param5, page, loader_);
    if (!basicLoader(loaderCode(L))) return tooLong();
    if (!framing_.userStreamsFit(static_cast<uint32_t>(first.size()), 0)) return tooLong();
    std::vector<uint8_t> second;
    if (!BalanceTapeSegments(ctx_, blockCount_, blocks_, e_.Param7, e_.Param6, second,
                             framing_.formatName()))
      return false;
    if (!framing_.userStreamsFit(static_cast<uint32_t>(first.size()),
                                 static_cast<uint32_t>(second.size())))
      return tooLong();
    if (!framing_.recordStream(out_, first, TzxTurboTimings{}, beginPause)) return tooLong();
    if (!framing_.recordStream(out_, second, custom, endPause)) return tooLong();
    return true;
  }

  OutputContext& ctx_;
  const TFILE_Def& e_;
  const TapeFraming& framing_;
  OutputBuffers& out_;
  WindowModel& model_;
  std::string tapeName_;
  uint32_t start_;
  uint32_t length_;
  int32_t blockCount_;
  TBLOCK_LIST blocks_;
  uint32_t exec_ = 0;
  bool basicSafe_ = false;
  std::vector<uint8_t> loader_;
};

}  // namespace

std::string TapeTooLongMessage(const TapeFraming& Framing) {
  return std::string("Error - sorry, this file is too long for a ") + Framing.formatName() +
         " file!";
}

bool CheckTapeSegments(uint32_t Start, uint32_t Length, int32_t BlockCnt,
                       const TBLOCK_LIST& BlockList) {
  const auto safe = [](uint32_t base, uint32_t length) {
    return base >= kBasicSafeLow && uint64_t{base} + length < kBasicSafeHigh;
  };
  if (!safe(Start, Length)) return false;
  const int32_t count = std::clamp(BlockCnt, 0, kBlockListSize);
  for (int32_t i = 0; i < count; ++i) {
    const TBLOCK_DEFN& b = BlockList[static_cast<std::size_t>(i)];
    if (!safe(b.Base, b.Length)) return false;
  }
  return true;
}

bool WriteTapeFile(OutputContext& ctx, const TFILE_Def& Entry, const TapeFraming& Framing) {
  TapeBuild build(ctx, Entry, Framing);
  return build.run();
}

}  // namespace tarn
