#include "emulation/core/CpmMachine.h"

#include <fstream>
#include <vector>

#include "emulation/core/CoreMessages.h"
#include "emulation/core/MachineCells.h"
#include "emulation/core/RomImages.h"
#include "platform/Files.h"

namespace tarn {

namespace {

std::vector<uint8_t> readUpTo(const std::string& path, std::size_t limit) {
  std::vector<uint8_t> data(limit);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(limit));
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

std::string cannotFind(const std::string& path) {
  return "Cannot find the file \"" + path + "\"";
}

void appendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

CpmMachine::CpmMachine(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                       EmulatorDriverState& state, DataBPEngine& breakpoints)
    : Core(registers, memory, window, state.Counters),
      Nascom(state, memory, registers, window.model()),
      state_(state),
      breakpoints_(breakpoints) {}

// Power-on and reset ---------------------------------------------------------

void CpmMachine::CPM_ColdReset() {
  // The flag tables are built once, at compile time; nothing to rebuild.
  PowerOnCells(cells_);
  CPM_Reset(false);
}

void CpmMachine::CPM_Reset(bool Cold) {
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  ResetCells(cells_);
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(true);
  counters_.ProfileTotal = 0;
  memory_.ResetMemoryMap(window_.model(), &window_);
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
  window_.CPM_InitIODevices();
  const uint8_t kind = memory_.MachineKind;
  if (kind == kKindNascom || kind == kKindNascomChess)
    Nascom.Nascom_LoadRoms(Cold);
  else if (kind == kKindCpm)
    loadCpmRoms();
}

void CpmMachine::loadCpmRoms() {
  memory_.PageTable.fill(0);
  if (regs_.RawStart) return;
  for (const RomImageFile& rom : kCpmRomImages) {
    const RomImage image = LoadRomImage(rom, window_.model());
    for (std::size_t i = 0; i < image.Bytes.size(); ++i)
      cells_[rom.LoadAddress + i].Value = image.Bytes[i];
  }
}

// Ports ----------------------------------------------------------------------

uint8_t CpmMachine::CPM_PortIn(uint16_t port) {
  CompactFlashState& cf = CompactFlash;
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 0:
      return state_.SerialInputRing.holdsByte() ? 1 : 0;
    case 1: {
      const int b = state_.SerialInputRing.read();
      return b < 0 ? 0 : static_cast<uint8_t>(b);
    }
    case 16:
      return dataPortRead();
    case 17:
      return 0;  // error register: never an error
    case 18:
      return cf.SectorCount;
    case 19:
      return cf.LBA0;
    case 20:
      return cf.LBA1;
    case 21:
      return cf.LBA2;
    case 22:
      return cf.LBA3;
    case 23:
      return 0;  // status: never busy, no data request, no error
    default:
      // Ports 56 to 63 page the ROM out; the ROM already sits in RAM cells
      // under a flat map, so the mapping stays as it is.
      if (p >= 56 && p <= 63) memory_.PageTable[0] = memory_.PageTable[1] = 0;
      return 0;
  }
}

void CpmMachine::CPM_PortOut(uint16_t port, uint8_t value) {
  CompactFlashState& cf = CompactFlash;
  const uint8_t p = static_cast<uint8_t>(port);
  switch (p) {
    case 1:
      window_.CPM_OutputByte(value);
      break;
    case 16:
      dataPortWrite(value);
      break;
    case 17:
      cf.Features = value;
      break;
    case 18:
      cf.SectorCount = value;
      break;
    case 19:
      cf.LBA0 = value;
      break;
    case 20:
      cf.LBA1 = value;
      break;
    case 21:
      cf.LBA2 = value;
      break;
    case 22:
      cf.LBA3 = value;
      break;
    case 23:
      compactFlashCommand(value);
      break;
    default:
      if (p >= 56 && p <= 63) memory_.PageTable[0] = memory_.PageTable[1] = 0;
      break;
  }
}

// Compact Flash ---------------------------------------------------------------

std::string CpmMachine::nearPC() const {
  return " near PC = $" + coreHex4(regs_.PC);
}

// LBA3 takes no part in the address. The offset is kept in 64 bits, so every
// sector number the three registers can form reaches its own place in the
// file.
uint64_t CpmMachine::sectorOffset() const {
  const CompactFlashState& cf = CompactFlash;
  const uint64_t sector = uint64_t{cf.LBA2} << 16 | uint64_t{cf.LBA1} << 8 | cf.LBA0;
  return sector * kCompactFlashSectorSize;
}

void CpmMachine::compactFlashCommand(uint8_t v) {
  CompactFlashState& cf = CompactFlash;
  switch (v) {
    case 0x20:  // read sectors
      cf.FilePosition = sectorOffset();
      readSector();
      cf.BufferIndex = 0;
      break;
    case 0x30:  // write sectors: the data arrive through the data port
      cf.BufferIndex = 0;
      cf.FilePosition = sectorOffset();
      break;
    case 0xEF:  // set features: 8-bit transfers and write cache off only
      if (cf.Features != 0x01 && cf.Features != 0x82)
        window_.EmulationMsg("Unsupported Compact Flash SET FEATURE: " + coreHex2(cf.Features) +
                             nearPC());
      break;
    default:
      window_.EmulationMsg("Unsupported Compact Flash COMMAND: " + coreHex2(v) + nearPC());
      break;
  }
}

// Accesses after the last sector of a command stay inside the buffer: reads
// give 0xFF and writes are dropped.
uint8_t CpmMachine::dataPortRead() {
  CompactFlashState& cf = CompactFlash;
  if (cf.BufferIndex >= kCompactFlashSectorSize) return 0xFF;
  const uint8_t v = cf.Buffer[cf.BufferIndex++];
  if (cf.BufferIndex == kCompactFlashSectorSize) {
    --cf.SectorCount;
    if (cf.SectorCount != 0) {
      cf.FilePosition += kCompactFlashSectorSize;
      readSector();
      cf.BufferIndex = 0;
    }
  }
  return v;
}

void CpmMachine::dataPortWrite(uint8_t v) {
  CompactFlashState& cf = CompactFlash;
  if (cf.BufferIndex >= kCompactFlashSectorSize) return;
  cf.Buffer[cf.BufferIndex++] = v;
  if (cf.BufferIndex == kCompactFlashSectorSize && cf.SectorCount != 0) {
    writeSector();
    cf.BufferIndex = 0;
    cf.FilePosition += kCompactFlashSectorSize;
    --cf.SectorCount;
  }
}

// The file is opened for each sector, so the host may change or replace it
// between accesses. The edit's current text names it, for the test and the
// access alike.
void CpmMachine::readSector() {
  CompactFlashState& cf = CompactFlash;
  cf.Buffer.fill(0xFF);
  const std::string& path = window_.model().eCPM_Path;
  if (!platform::fileExists(path)) {
    window_.EmulationMsg("Reading from Compact Flash, but Tarn has no valid drive fileset." +
                         nearPC());
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    window_.EmulationMsg("Cannot open the Compact Flash drive file \"" + path + "\"" + nearPC());
    return;
  }
  in.seekg(static_cast<std::streamoff>(cf.FilePosition));
  if (!in) return;  // past the end: the sector reads as erased
  in.read(reinterpret_cast<char*>(cf.Buffer.data()), kCompactFlashSectorSize);
}

void CpmMachine::writeSector() {
  CompactFlashState& cf = CompactFlash;
  const std::string& path = window_.model().eCPM_Path;
  if (!platform::fileExists(path)) {
    window_.EmulationMsg("Writing to Compact Flash, but Tarn has no valid drive fileset." +
                         nearPC());
    return;
  }
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  if (io) io.seekp(static_cast<std::streamoff>(cf.FilePosition));
  if (io) io.write(reinterpret_cast<const char*>(cf.Buffer.data()), kCompactFlashSectorSize);
  if (io) io.flush();
  if (!io)
    window_.EmulationMsg("Cannot write the Compact Flash drive file \"" + path + "\"" + nearPC());
}

CreateDrivesResult CpmMachine::CPM_CreateDrives(const std::string& Path) {
  if (platform::fileExists(Path)) return CreateDrivesResult::AlreadyThere;
  std::ofstream out(Path, std::ios::binary);
  const std::vector<char> block(65536, static_cast<char>(0xFF));
  for (uint64_t n = 0; out && n < kCpmDriveFileSize; n += block.size())
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out.close();
  if (out) return CreateDrivesResult::Created;
  platform::deleteFile(Path);  // leave no short drive file behind
  return CreateDrivesResult::Failed;
}

// Console input ---------------------------------------------------------------

bool CpmMachine::CPM_PutInput(uint8_t b) {
  return PutSerialInput(state_.SerialInputRing, window_, b);
}

void CpmMachine::CPM_KeyPress(char Ch) {
  if (memory_.MachineKind == kKindCpm) CPM_PutInput(static_cast<uint8_t>(Ch));
}

void CpmMachine::CPM_KeyDown(int Key) {
  char code;
  switch (Key) {
    case 33:  // Page Up
      code = 0x12;
      break;
    case 34:  // Page Down
      code = 0x03;
      break;
    case 37:  // Left
      code = 0x13;
      break;
    case 38:  // Up
      code = 0x05;
      break;
    case 39:  // Right
      code = 0x04;
      break;
    case 40:  // Down
      code = 0x18;
      break;
    case 46:  // Delete
      code = 0x07;
      break;
    default:
      return;
  }
  CPM_KeyPress(code);
}

// The paste replaces pending input: the file is the whole of what the
// machine is to read.
void CpmMachine::CPM_PasteFile(const std::string& Path) {
  if (!platform::fileExists(Path)) {
    window_.EmulationMsg(cannotFind(Path));
    return;
  }
  InputRing& ring = state_.SerialInputRing;
  constexpr uint32_t kLimit = InputRing::kSize - 1;
  std::vector<uint8_t> bytes = readUpTo(Path, kLimit + 1);
  if (bytes.size() > kLimit) {
    bytes.resize(kLimit);
    window_.EmulationMsg("Pasted only the first " + std::to_string(kLimit) + " bytes of \"" + Path +
                         "\": the console input holds no more");
  }
  std::copy(bytes.begin(), bytes.end(), ring.data());
  ring.ReadIndex = 0;
  ring.WriteIndex = static_cast<uint32_t>(bytes.size());
  ring.bOverrun = false;
}

// The upload types the command line that starts the CP/M download program,
// then the file as one hex record with its length and checksum. It goes in
// whole or not at all: a record that does not fit the ring would arrive cut
// and be taken for a complete file.
void CpmMachine::CPM_UploadFile(const std::string& Path, const std::string& Name) {
  if (!platform::fileExists(Path)) {
    window_.EmulationMsg(cannotFind(Path));
    return;
  }
  const std::vector<uint8_t> file = readUpTo(Path, kCpmUploadLimit + 1);
  InputRing& ring = state_.SerialInputRing;
  const std::size_t needed = 25 + Name.size() + 2 * file.size();
  if (file.size() > kCpmUploadLimit || needed > ring.room()) {
    window_.EmulationMsg("Cannot upload \"" + Path + "\": it needs " + std::to_string(needed) +
                         " bytes of console input and " + std::to_string(ring.room()) +
                         " are free");
    return;
  }
  std::vector<uint8_t> text;
  text.reserve(needed);
  appendText(text, "A:DOWNLOAD " + Name + "\r\n");
  appendText(text, "U0\r\n");
  text.push_back(':');
  uint8_t sum = 0;
  for (uint8_t b : file) {
    appendText(text, coreHex2(b));
    sum = static_cast<uint8_t>(sum + b);
  }
  text.push_back('>');
  appendText(text, coreHex2(file.size() & 0xFF));
  appendText(text, coreHex2(sum));
  appendText(text, "\r\n");
  for (uint8_t b : text) ring.put(b);
  ring.bOverrun = false;
}

}  // namespace tarn
