/*
 * Drives the Morvo around the shared Z80 core: resets, interrupts, devices and ports. The hook
 * that runs after an instruction watches two T-state counts. One services the disk registers, the
 * keyboard handshake and the clock; the other raises the frame interrupt request, which
 * interruptCheck takes once the program allows it. Disk commands travel through cells of physical
 * memory, while page registers, PIOs, the clock and the boot overlay are reached through the port
 * methods. A reset settles the memory map before the devices, because some device registers live
 * in RAM.
 */
#include "emulation/homebrew/MorvoMachine.h"

#include <cstdio>
#include <filesystem>

#include "emulation/core/RomImages.h"
#include "output/CpmDisk.h"

namespace tarn {

namespace {

constexpr uint32_t kPhysicalCells = 0x100000;
// Reaches past the 1 MB of RAM, so a reset also clears the access marks of the cells above it.
constexpr uint32_t kResetCells = 0x238000;
constexpr uint32_t kDisplayMemory = 0xF0000;
constexpr uint32_t kDiskRegisterArea = 256;
constexpr uint8_t kCommandStart = 2;  // written by the program to start a command
constexpr uint8_t kCommandDone = 3;
// Counted in device services: 50 of them make 600,000 T-states, or five frames.
constexpr int kKeyTimeout = 50;

// The digit count is a minimum width: hex(5, 2) gives 05, and a longer value is not cut.
std::string hex(uint32_t v, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

}  // namespace

MorvoComputer::MorvoComputer(Z80Registers& registers, MemoryImage& memory, WindowServices& window,
                             EmulatorDriverState& state)
    : Core<MorvoComputer>(registers, memory, window, state.Counters), state_(state) {}

// Power-on and reset ---------------------------------------------------------

void MorvoComputer::Morvo_ColdReset() {
  memory_.Paging4K = 1;
  // The flag tables are built once, at compile time; nothing to rebuild.
  for (uint32_t i = 0; i < kPhysicalCells; ++i) {
    TMemCell& c = cells_[i];
    c.ProfileTStates = 0;
    c.Profile = 0;
    c.Executable = c.Readable = c.Writable = 1;
    c.ROM = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  Morvo_Reset(true);
}

void MorvoComputer::Morvo_Reset(bool Cold) {
  window_.ClearEmulatorMessages();
  if (SelectHardware) SelectHardware();
  for (uint32_t i = 0; i < kResetCells; ++i) {
    TMemCell& c = cells_[i];
    c.WrittenSinceReset = 0;
    c.ReadSinceReset = 0;
    c.LastWriteTime = 0;
    c.LastReader = c.LastWriter = kNoAccessor;
  }
  regs_.Z80_ResetRegisters();
  window_.UpdateRegisterDisplay(true);
  counters_.ProfileTotal = 0;
  // Comes before Morvo_PowerOn, which then has the last word on the page table and the boot
  // overlay.
  memory_.ResetMemoryMap(window_.model(), &window_);
  regs_.InterruptState = 0;
  counters_.FrameCount = 0;
  Morvo_PowerOn(Cold);
  Morvo_ResetDevices(Cold);
}

void MorvoComputer::Morvo_PowerOn(bool Cold) {
  // All sixteen pages point at physical cell 0. Reads come from the boot ROM meanwhile, but until
  // the program loads the page registers a write to 0x5123 lands in cell 0x123.
  memory_.PageTable4K.fill(0);
  memory_.Paging4K = 1;
  memory_.MorvoBootMode = 1;
  // With RawStart set, the boot ROM cells keep what they already hold.
  if (!regs_.RawStart) {
    const RomImage image = LoadRomImage(kMorvoBootRomImage, window_.model());
    for (std::size_t i = 0; i < image.Bytes.size(); ++i)
      cells_[kMorvoBootRomCell + i].Value = image.Bytes[i];
  }
  if (Cold) {
    // The filled range runs to the top of RAM and so covers the disk registers at 0xFC000. The
    // generator keeps its default seed, so a newly built machine starts the same sequence again.
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint32_t i = kDisplayMemory; i < kPhysicalCells; ++i)
      cells_[i].Value = static_cast<uint8_t>(byte(random_));
  }
  // Has to follow the random fill: a 2 left by chance in disk register 0 would be taken as a start
  // command.
  Morvo_ResetDevices(Cold);
}

void MorvoComputer::Morvo_ResetDevices(bool Cold) {
  // A full period on the count makes the devices due right after the first instruction.
  MorvoDeviceTStates = kMorvoServicePeriod;
  Morvo_DiskReset();
  PIO_Init(PIO_CPU, "CPU.");
  PIO_Init(PIO_Misc0, "Misc0.");
  // Bit 4 tells the boot program a warm reset from a power-on.
  PIO_Misc0.A.DataIn = Cold ? 0x00 : 0x10;
  PIO_Init(PIO_Misc1, "Misc1.");
  PIO_Init(PIO_Misc2, "Misc2.");
  PIO_Init(PIO_Misc3, "Misc3.");
  Morvo_KeyPortReset();
  Clock.RTC_Reset();
  bMorvoIntRequest = false;
}

void MorvoComputer::Morvo_DiskService() {
  Morvo_DiskCommand();
  Morvo_KeyPortTick();
  Clock.RTC_Tick();
}

// Run ------------------------------------------------------------------------

void MorvoComputer::Morvo_Execute(uint32_t Budget, uint32_t Skip, bool Trap) {
  memory_.Paging4K = 1;
  Core_Execute(static_cast<int32_t>(Budget), static_cast<int32_t>(Skip), Trap);
}

void MorvoComputer::Morvo_AfterAssembly() {
  counters_.FrameTStates = 0;
  bMorvoIntRequest = false;
  MorvoDeviceTStates = kMorvoServicePeriod;
}

// Accepts the frame request only with IFF1 set, InterruptState other than 1, and bit 7 set in the
// interrupt control word of Misc0 port A. A refused request stays pending, and since it is a
// single flag, several missed frames give one interrupt.
InterruptOutcome MorvoComputer::interruptCheck() {
  Z80Registers& r = regs_;
  if (!bMorvoIntRequest || !r.IFF1 || r.InterruptState == 1 || !(PIO_Misc0.A.IntFlags & 0x80))
    return InterruptOutcome::None;
  r.IFF1 = r.IFF2 = false;
  bMorvoIntRequest = false;
  Core_IncrementR();
  // In state 2 the return address must lie one byte further on, so PC moves before anything pushes
  // it.
  if (r.InterruptState == 2) r.PC = static_cast<uint16_t>(r.PC + 1);
  r.InterruptState = 0;
  switch (r.IM) {
    // Mode 0 stops the emulator and ends the run; the request and both flip-flops are already
    // cleared by then.
    case 0:
      window_.EmulatorStop();
      window_.EmulationMsg("Interrupt in M0! Not supported " + hex(State.Opcode, 2) + " at " +
                           hex(r.PC, 4));
      return InterruptOutcome::EndCall;
    case 1:
      // The acknowledge's 4, then RST's 7.
      morvoCharge(4);
      Core_Rst(kMorvoIM1Address);
      return InterruptOutcome::Taken;
    default: {
      morvoCharge(7);
      Core_Push(r.PC);
      r.PC = Core_ReadWord(static_cast<uint16_t>(r.I << 8 | PIO_Misc0.A.Vector));
      return InterruptOutcome::Taken;
    }
  }
}

void MorvoComputer::afterInstruction() {
  // Subtracting the period instead of clearing the count keeps the overshoot, so the services do
  // not drift: 12,005 leaves 5 for the next period.
  if (MorvoDeviceTStates >= kMorvoServicePeriod) {
    MorvoDeviceTStates -= kMorvoServicePeriod;
    Morvo_DiskService();
  }
  if (counters_.FrameTStates >= kMorvoFrameLength) {
    counters_.FrameTStates -= kMorvoFrameLength;
    ++counters_.FrameCount;
    // Raised whether or not interrupts are enabled; interruptCheck decides when it is taken.
    bMorvoIntRequest = true;
    if (UpdateScreen) UpdateScreen();
  }
}

// Disk controller --------------------------------------------------------------

void MorvoComputer::Morvo_DiskReset() {
  // Register 0 goes to zero too, so a command that was waiting is dropped. The empty file name
  // makes track transfers fail until a drive is selected.
  for (uint32_t i = 0; i < kDiskRegisterArea; ++i) cells_[kMorvoDiskRegisters + i].Value = 0;
  MorvoDiskBuffer = kMorvoDiskBuffers;
  MorvoDiskFileName.clear();
  bMorvoDiskWP = true;
}

// Buffers 0 to 2 start at 0xFD000, 0xFE000 and 0xFF000, the last ending exactly at the top of RAM.
// A higher number is refused and leaves the current buffer unchanged.
bool MorvoComputer::Morvo_DiskSelectBuffer() {
  const uint8_t b = diskRegister(4);
  if (b > 2) return false;
  MorvoDiskBuffer = kMorvoDiskBuffers + b * kMorvoTrackSize;
  return true;
}

std::string MorvoComputer::Morvo_DrivePath(uint8_t Drive) const {
  const WindowModel& m = window_.model();
  switch (Drive) {
    case 0:
      return m.eMorvoFloppy0;
    case 1:
      return m.eMorvoFloppy1;
    case 2:
      return m.eMorvoFloppy2;
    case 3:
      return m.eMorvoFloppy3;
    default:
      break;
  }
  // Drives 128 to 135 are files in the hard disk folder, lettered A to H: 130 gives DRV_C.
  if (Drive < 128 || Drive > 135) return {};
  // With the host's own separator; the files are named in upper case.
  const std::string name = std::string("DRV_") + static_cast<char>('A' + (Drive - 128));
  return (std::filesystem::path(m.eMorvoHD) / name).string();
}

// Sets the file name and write protection together, and only for a known drive number. A known
// drive with no file configured still selects; the transfer then fails with 0x1C, not 0x12.
bool MorvoComputer::Morvo_DiskSelectDrive() {
  const uint8_t d = diskRegister(2);
  const WindowModel& m = window_.model();
  bool wp = false;
  switch (d) {
    case 0:
      wp = m.cbMFD_WP0;
      break;
    case 1:
      wp = m.cbMFD_WP1;
      break;
    case 2:
      wp = m.cbMFD_WP2;
      break;
    case 3:
      wp = m.cbMFD_WP3;
      break;
    default:
      if (d < 128 || d > 135) return false;
      wp = m.cbMWD_WP;
      break;
  }
  MorvoDiskFileName = Morvo_DrivePath(d);
  bMorvoDiskWP = wp;
  return true;
}

namespace {

// The low seven bits count steps of 8,192 bytes and bit 7 picks the second 4,096 of a step. Track
// 0x83 gives 3 * 8192 + 4096 = 28,672.
uint64_t trackOffset(uint8_t track) {
  return uint64_t{track & 0x7Fu} * 8192u + ((track & 0x80) ? 4096u : 0u);
}

}  // namespace

bool MorvoComputer::Morvo_DiskReadTrack(uint8_t Track, uint32_t Buffer) {
  return !MorvoDiskFileName.empty() &&
         CpmReadBlock(memory_, MorvoDiskFileName, trackOffset(Track), kMorvoTrackSize, Buffer);
}

bool MorvoComputer::Morvo_DiskWriteTrack(uint8_t Track, uint32_t Buffer) {
  return !MorvoDiskFileName.empty() &&
         CpmWriteBlock(memory_, MorvoDiskFileName, trackOffset(Track), kMorvoTrackSize, Buffer);
}

// Disk registers: 0 command, 1 operation, 2 drive, 3 track, 4 buffer, 5 status. The program fills
// in the others and writes 2 to register 0 last, since a service may come after any instruction.
// The whole command runs between two instructions, so the program never sees the done mark without
// its status.
void MorvoComputer::Morvo_DiskCommand() {
  uint8_t& command = diskRegister(0);
  if (command != kCommandStart) return;
  uint8_t status = kMorvoDiskOk;
  command = kCommandDone;
  switch (diskRegister(1)) {
    case 0:
      if (!Morvo_DiskSelectBuffer())
        status = kMorvoDiskBadBuffer;
      else if (!Morvo_DiskSelectDrive())
        status = kMorvoDiskNoDrive;
      else if (!Morvo_DiskReadTrack(diskRegister(3), MorvoDiskBuffer))
        status = kMorvoDiskFailed;
      break;
    case 1:
      // The buffer is checked before the drive, so when both are wrong the status is 0x20. Write
      // protection can only be tested after the drive selection, which sets it.
      if (!Morvo_DiskSelectBuffer())
        status = kMorvoDiskBadBuffer;
      else if (!Morvo_DiskSelectDrive())
        status = kMorvoDiskNoDrive;
      else if (bMorvoDiskWP)
        status = kMorvoDiskWriteProtected;
      else if (!Morvo_DiskWriteTrack(diskRegister(3), MorvoDiskBuffer))
        status = kMorvoDiskFailed;  // a failed write never reads as done
      break;
    case 2:
      if (!Morvo_DiskSelectBuffer()) {
        status = kMorvoDiskBadBuffer;
      } else {
        // Addresses physical cells directly, so the page registers play no part.
        for (uint32_t i = 0; i < kMorvoTrackSize; ++i) cells_[MorvoDiskBuffer + i].Value = '$';
      }
      break;
    case 3:
      if (!Morvo_DiskSelectBuffer())
        status = kMorvoDiskBadBuffer;
      else
        log("SHORT WRITE!");
      break;
    case 4:
      log("FORMAT TRACK!");
      if (!Morvo_DiskSelectDrive()) status = kMorvoDiskNoDrive;
      break;
    case 5:
      for (int t = 0; t < 160; ++t) {
        diskRegister(3) = static_cast<uint8_t>(t);
        if (!Morvo_DiskSelectDrive()) status = kMorvoDiskNoDrive;
      }
      break;
    default:
      status = kMorvoDiskBadOperation;
      break;
  }
  diskRegister(5) = status;
}

void MorvoComputer::log(const std::string& line) {
  window_.model().mFunctionCode.add(line);
}

// Keyboard port ------------------------------------------------------------------

void MorvoComputer::Morvo_PutInput(uint8_t B) {
  PutSerialInput(state_.SerialInputRing, window_, B);
}

// Turns host key codes into the control codes the Morvo's programs receive, such as 38 into 0x13.
// Keys outside the list queue nothing.
void MorvoComputer::Morvo_KeyDown(int Key) {
  uint8_t code = 0;
  switch (Key) {
    case 33:
      code = 0x02;
      break;  // Page Up
    case 34:
      code = 0x03;
      break;  // Page Down
    case 35:
      code = 0x1F;
      break;  // End
    case 36:
      code = 0x1A;
      break;  // Home
    case 37:
      code = 0x11;
      break;  // Left
    case 38:
      code = 0x13;
      break;  // Up
    case 39:
      code = 0x12;
      break;  // Right
    case 40:
      code = 0x14;
      break;  // Down
    case 45:
      code = 0x16;
      break;  // Insert
    case 46:
      code = 0x15;
      break;  // Delete
    default:
      return;
  }
  Morvo_PutInput(code);
}

// Starts the handshake over and drops queued input. DataIn 9 sets bits 0 and 3 of the status port.
void MorvoComputer::Morvo_KeyPortReset() {
  PIO_Misc3.B.DataIn = 9;
  PIO_Misc3.B.bDirty = false;
  MorvoKeyState = 0;
  MorvoKeyCount = 1;
  state_.SerialInputRing.flush();
}

// A four-state handshake, one step per device service: 0 start-up delay, 1 waiting for a queued
// byte, 2 byte offered, 3 waiting for the acknowledge to be released. Port A carries the byte;
// port B carries the status bits and, in bit 1, the program's acknowledge, active low.
void MorvoComputer::Morvo_KeyPortTick() {
  T_PIO_PORT& a = PIO_Misc3.A;
  T_PIO_PORT& b = PIO_Misc3.B;
  // Only output bits survive in DataOut, and they read back through DataIn while input bits keep
  // their state. With Dirn 0xFD, only bit 1 comes from the program.
  b.DataOut = static_cast<uint8_t>(b.DataOut & ~b.Dirn);
  b.DataIn = static_cast<uint8_t>((b.DataIn & b.Dirn) | b.DataOut);
  InputRing& ring = state_.SerialInputRing;
  const bool acknowledged = (b.DataOut & 0x02) == 0;
  switch (MorvoKeyState) {
    case 0:
      // The count of 1 from the reset uses up the first service; the second queues an Escape (27),
      // and the third can deliver it.
      if (MorvoKeyCount > 0) {
        --MorvoKeyCount;
      } else {
        Morvo_PutInput(27);
        MorvoKeyState = 1;
      }
      break;
    case 1:
      if (!ring.holdsByte()) {
        b.DataIn = static_cast<uint8_t>((b.DataIn | 0x01) & ~0x08);
      } else {
        // The byte leaves the ring here, so a later timeout moves on to the next byte and does not
        // offer this one again. Bit 0 low and bit 3 high announce it: 9 becomes 8.
        a.DataIn = static_cast<uint8_t>(ring.read());
        b.DataIn = static_cast<uint8_t>((b.DataIn & ~0x01) | 0x08);
        MorvoKeyCount = kKeyTimeout;
        MorvoKeyState = 2;
      }
      break;
    case 2:
      if (MorvoKeyCount > 0)
        --MorvoKeyCount;
      else
        MorvoKeyState = 1;
      // Tested after the timeout, so an acknowledge arriving in the very service where the count
      // runs out still leads to state 3.
      if (acknowledged) {
        b.DataIn |= 0x01;
        MorvoKeyCount = kKeyTimeout;
        MorvoKeyState = 3;
      }
      break;
    default:
      if (MorvoKeyCount > 0)
        --MorvoKeyCount;
      else
        MorvoKeyState = 1;
      // State 1 offers nothing new until bit 1 is high again, or until the timeout above gives up
      // waiting.
      if (!acknowledged) MorvoKeyState = 1;
      break;
  }
  b.bDirty = false;
}

// Ports ------------------------------------------------------------------------------

uint32_t MorvoComputer::Morvo_PortIn(uint16_t Port) {
  const uint8_t low = static_cast<uint8_t>(Port);
  // The top four bits of the 16-bit port address choose the page register. A read of port 0x5000
  // with entry 5 at 0x23000 returns 0x23.
  if (low <= 0x03) return memory_.PageTable4K[(Port >> 12) & 15] >> 12;
  if (low >= 0x04 && low <= 0x07) return PIO_In(PIO_CPU, Port);
  // Any access here, read or write, ends the boot overlay; later reads follow the page table.
  if (low >= 0x1C && low <= 0x1F) {
    memory_.MorvoBootMode = 0;
    return 0;
  }
  // Each device owns four ports, and the low two bits reach it as the register number.
  switch (low & 0xFC) {
    case 0xC0:
      return PIO_In(PIO_Misc0, Port);
    case 0xC4:
      return PIO_In(PIO_Misc1, Port);
    case 0xC8:
      return PIO_In(PIO_Misc2, Port);
    case 0xCC:
      return PIO_In(PIO_Misc3, Port);
    case 0xD0:
      return Clock.RTC_Read(Port);
    case 0xD4:
      log("SIO read " + hex(Port & 3, 1));
      return 0xFF;
    case 0xD8:
      log("CTC read " + hex(Port & 3, 1));
      return 0;
    case 0xDC:
      log("I/O read " + hex(Port, 4));
      return 0;
    default:
      return 0;
  }
}

void MorvoComputer::Morvo_PortOut(uint16_t Port, uint8_t Value) {
  const uint8_t low = static_cast<uint8_t>(Port);
  if (low <= 0x03) {
    // A byte selects one of 256 pages of 4 KB, so even 0xFF gives 0xFF000 and stays within the 1
    // MB.
    memory_.PageTable4K[(Port >> 12) & 15] = uint32_t{Value} * 4096;
    return;
  }
  if (low >= 0x04 && low <= 0x07) {
    PIO_Out(PIO_CPU, Port, Value);
    return;
  }
  if (low >= 0x1C && low <= 0x1F) {
    memory_.MorvoBootMode = 0;
    return;
  }
  switch (low & 0xFC) {
    case 0xC0:
      PIO_Out(PIO_Misc0, Port, Value);
      break;
    case 0xC4:
      PIO_Out(PIO_Misc1, Port, Value);
      break;
    case 0xC8:
      PIO_Out(PIO_Misc2, Port, Value);
      break;
    case 0xCC:
      PIO_Out(PIO_Misc3, Port, Value);
      break;
    case 0xD0:
      Clock.RTC_WriteIndex(Port, Value);
      break;
    case 0xD4:
      log("SIO write " + hex(Port & 3, 1) + " " + hex(Value, 2));
      if ((Port & 3) == 0 && SerialOut) SerialOut(Value);
      break;
    default:
      break;
  }
}

}  // namespace tarn
