/*
 * Collects output files in two growing byte buffers and settles what a snapshot can hold. Memory
 * is first flattened into FlatImage, from which plain runs or compressed pages are appended to
 * OutBytes, with OutCount marking the end of what counts as written. FlattenMemoryImage therefore
 * has to run before flat bytes are taken. The functions outside the class find the buffers and
 * registers for a context, and check or warn about presets that the chosen snapshot form cannot
 * carry.
 */
#include "output/OutBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "assembler/Assembly.h"
#include "memory/Z80Registers.h"
#include "output/Writers.h"
#include "platform/TextFormat.h"

namespace tarn {

OutputBuffers::OutputBuffers() : OutBytes(kOutBufferSize, 0), FlatImage(kOutBufferSize, 0) {}

// At least doubles the buffer, so that appending byte by byte does not resize it each time. The
// storage may move, so pointers into OutBytes must be taken after the last growth.
void OutputBuffers::growOut(std::size_t atLeast) {
  OutBytes.resize(std::max(atLeast, OutBytes.size() * 2), 0);
}

void OutputBuffers::growFlat(std::size_t atLeast) {
  FlatImage.resize(std::max(atLeast, FlatImage.size() * 2), 0);
}

// Zeroes the whole buffer but keeps its size, so the space gained by earlier files is used again.
void OutputBuffers::ClearOutBytes() {
  std::fill(OutBytes.begin(), OutBytes.end(), 0);
  OutCount = 0;
}

void OutputBuffers::AppendOutString(std::string_view s) {
  for (char c : s) AppendOutByte(static_cast<uint8_t>(c));
}

void OutputBuffers::AppendSZXBlockHeader(std::string_view id, uint32_t length) {
  for (std::size_t i = 0; i < 4; ++i)
    AppendOutByte(i < id.size() ? static_cast<uint8_t>(id[i]) : static_cast<uint8_t>(' '));
  AppendOutWord(static_cast<uint16_t>(length));
  AppendOutWord(static_cast<uint16_t>(length >> 16));
}

void OutputBuffers::AppendFlatBytes(uint32_t index, int32_t count) {
  if (count < 1) return;
  const std::size_t n = static_cast<std::size_t>(count);
  if (OutCount + n > OutBytes.size()) growOut(OutCount + n);
  // With index 10 bytes before the end of FlatImage and count 16, 10 bytes are copied and 6 zeros
  // follow. An index past the end makes avail 0 instead of letting the subtraction wrap.
  const std::size_t avail = index < FlatImage.size() ? FlatImage.size() - index : 0;
  const std::size_t copied = std::min(n, avail);
  if (copied) std::memcpy(OutBytes.data() + OutCount, FlatImage.data() + index, copied);
  std::fill_n(OutBytes.data() + OutCount + copied, n - copied, uint8_t{0});
  OutCount += static_cast<uint32_t>(n);
}

void OutputBuffers::PutOutByte(uint32_t index, uint8_t b) {
  if (index >= OutBytes.size()) growOut(std::size_t{index} + 1);
  OutBytes[index] = b;
  if (index >= OutCount) OutCount = index + 1;
}

void OutputBuffers::PutOutWord(uint32_t index, uint16_t w) {
  PutOutByte(index, static_cast<uint8_t>(w));
  PutOutByte(index + 1, static_cast<uint8_t>(w >> 8));
}

void OutputBuffers::PutFlatString(uint32_t index, std::string_view s) {
  for (char c : s) PutFlatByte(index++, static_cast<uint8_t>(c));
}

// Only ever enlarges FlatImage, so bytes beyond kMemCellCount keep their old content.
void OutputBuffers::FlattenMemoryImage(const MemoryImage& memory) {
  if (FlatImage.size() < kMemCellCount) FlatImage.resize(kMemCellCount, 0);
  const TMemCell* cells = memory.MemCells.get();
  uint8_t* flat = FlatImage.data();
  for (uint32_t a = 0; a < kMemCellCount; ++a) flat[a] = cells[memory.MapAddressToCell(a)].Value;
}

bool OutputBuffers::AppendSZXRamPage(uint32_t address, uint8_t page) {
  if (std::size_t{address} + kSZXPageSize > FlatImage.size()) growFlat(address + kSZXPageSize);
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // The block header is filled in once the compressed length is known; the
  // stream goes straight into OutBytes behind it.
  const uint32_t header = OutCount;
  const uLong bound = deflateBound(&zs, kSZXPageSize);
  // The data starts 11 bytes on: 8 for the block header, 2 for the flags word and 1 for the page
  // number. Space for the whole bound is made before next_out is set, because growing could move
  // the buffer under zlib.
  const std::size_t dataAt = std::size_t{header} + 11;
  if (dataAt + bound > OutBytes.size()) growOut(dataAt + bound);
  zs.next_in = FlatImage.data() + address;
  zs.avail_in = kSZXPageSize;
  zs.next_out = OutBytes.data() + dataAt;
  zs.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&zs, Z_FINISH);
  const uLong n = zs.total_out;
  deflateEnd(&zs);
  // With deflateBound bytes of room a single Z_FINISH call should end the stream. If it does not,
  // the area is zeroed again, and as OutCount has not moved nothing counts as appended.
  if (rc != Z_STREAM_END) {
    std::fill_n(OutBytes.data() + dataAt, bound, uint8_t{0});
    return false;
  }
  // The length covers the flags word and page byte too: 5000 compressed bytes give 5003. These
  // three calls fill exactly the 11 bytes left free, after which OutCount only has to step over
  // the data already in place.
  AppendSZXBlockHeader("RAMP", static_cast<uint32_t>(n + 3));
  AppendOutWord(1);  // compressed
  AppendOutByte(page);
  OutCount += static_cast<uint32_t>(n);
  return true;
}

OutputBuffers& OutputBuffersOf(OutputContext& ctx) {
  if (ctx.buffers) return *ctx.buffers;
  if (!ctx.ownBuffers) ctx.ownBuffers = std::make_shared<OutputBuffers>();
  ctx.buffers = ctx.ownBuffers.get();
  return *ctx.buffers;
}

// The result may refer to Spare, so Spare has to live as long as the reference is used.
const Z80Registers& SnapshotRegisters(OutputContext& ctx, Z80Registers& Spare) {
  if (ctx.registers) return *ctx.registers;
  if (ctx.assembly.driver.registers) return *ctx.assembly.driver.registers;
  ctx.assembly.driver.ApplyRegisterPresets(Spare);
  return Spare;
}

namespace {

// Entries of the register preset table: the registers after PC and SP, up to
// IM and IE, then the three paging ports.
constexpr int kFirstRegisterPreset = 2;
constexpr int kPresetIM = 32;
constexpr int kPresetIE = 33;

bool anyRegisterPresetBeyondSPAndPC(const AssemblerDriver& d) {
  for (int i = kFirstRegisterPreset; i <= kPresetIE; ++i)
    if (d.RegisterPresets[static_cast<std::size_t>(i)].set) return true;
  return false;
}

// Addresses that map to the discard cell are passed over, since its Used mark says nothing about a
// particular address.
bool plantedBelow4000(const MemoryImage& memory) {
  for (uint32_t a = 0; a < 0x4000; ++a) {
    const uint32_t c = memory.MapAddressToCell(a);
    if (c != DiscardCell && memory.MemCells[c].Used) return true;
  }
  return false;
}

}  // namespace

void WarnUnheldSnapshotState(OutputContext& ctx, const std::string& FileName, SnapshotForm Form) {
  const AssemblerDriver& d = ctx.assembly.driver;
  const auto warn = [&](const std::string& text) { SnapshotWarning(ctx, FileName, text); };
  const bool z80 = Form == SnapshotForm::Z80_48 || Form == SnapshotForm::Z80_128;
  // The CPC form returns early, as the checks below concern Spectrum ports and memory. Presets
  // that agree with its fixed state, IM 1 or a nonzero IE, bring no warning.
  if (Form == SnapshotForm::CPC) {
    const auto& im = d.RegisterPresets[kPresetIM];
    const auto& ie = d.RegisterPresets[kPresetIE];
    if ((im.set && im.value != 1) || (ie.set && ie.value == 0))
      warn("the CPC snapshot always holds interrupt mode 1 with interrupts enabled");
    return;
  }
  if (z80 && anyRegisterPresetBeyondSPAndPC(d))
    warn("the .z80 snapshot holds fixed values for every register but SP and PC");
  if (d.P7FFD >= 0 && (Form == SnapshotForm::Z80_48 || Form == SnapshotForm::SNA48))
    warn("this snapshot form has no port 0x7FFD value");
  // A negative port value means not set, and a preset of 0 is what this form stores anyway, so
  // only values above 0 are lost.
  if (d.P7FFD > 0 && Form == SnapshotForm::Z80_128)
    warn("the .z80 snapshot always holds 0 as the port 0x7FFD value");
  if (d.P1FFD >= 0 && Form != SnapshotForm::SZX)
    warn("this snapshot form has no port 0x1FFD value");
  if (d.PDFFD >= 0) warn("this snapshot form has no port 0xDFFD value");
  if (plantedBelow4000(ctx.memory)) warn("bytes planted below 0x4000 are not in the snapshot");
}

// Negative values pass, and 0xFFFF is the largest that fits. SP is looked at first and the first
// misfit ends the check, so one call reports one value at most.
bool SnapshotAddressesFit(OutputContext& ctx, const std::string& FileName, int32_t SP, int32_t PC) {
  for (const auto& [name, value] : {std::pair{"SP", SP}, std::pair{"PC", PC}}) {
    if (value <= 0xFFFF) continue;
    ReportOutputFailure(ctx, FileName,
                        std::string("the ") + name + " $" +
                            hexDigits(static_cast<uint32_t>(value), 4) +
                            " does not fit in 16 bits");
    return false;
  }
  return true;
}

void SnapshotWarning(OutputContext& ctx, const std::string& FileName, const std::string& Text) {
  OutputLog(ctx, "Warning: \"" + FileName + "\": " + Text);
}

}  // namespace tarn
