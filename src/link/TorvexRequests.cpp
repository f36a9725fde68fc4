// Request operations, their continuations and the multi-request transfers.
// With "Fake An Interface" ticked no frame goes out: each request does its
// effect on the emulated machine and leaves its continuation for the next
// idle call of the link page.
#include <fstream>

#include "link/TorvexLink.h"

namespace tarn {

namespace {

// Writes the low 24 bits, low byte first, as address24 reads them; higher bits are dropped.
void push24(std::vector<uint8_t>& packet, uint32_t value) {
  packet.push_back(static_cast<uint8_t>(value));
  packet.push_back(static_cast<uint8_t>(value >> 8));
  packet.push_back(static_cast<uint8_t>(value >> 16));
}

// [length][command]: the length byte is filled in by sendPacket.
std::vector<uint8_t> packetOf(uint8_t command) {
  return {0, command};
}

// At most 252 characters and the ending 0, so the packet's length fits its byte.
void pushText(std::vector<uint8_t>& packet, const std::string& text) {
  // The tightest user is Torvex_RequestValueText: command, value, 252 characters and the ending 0
  // make 255, the largest length a byte can hold.
  for (std::size_t i = 0; i < text.size() && i < 252; ++i)
    packet.push_back(static_cast<uint8_t>(text[i]));
  packet.push_back(0);
}

const char kFakeIdentity[] = "EMULATED Torvex\r\n\x1B";

}  // namespace

// The length byte does not count itself, so a packet may have at most 256 bytes. There is one pair
// of continuation codes: a new request replaces the pair of one still waiting. They are stored
// before sending so that the reply or the time-out finds them in place.
void TorvexLink::sendPacket(std::vector<uint8_t> packet, uint8_t success, uint8_t failure) {
  packet[0] = static_cast<uint8_t>(packet.size() - 1);
  SuccessCont = success;
  FailCont = failure;
  Torvex_SendFrame(packet.data(), packet.size());
}

void TorvexLink::Torvex_SetProgress(int32_t position, int32_t maximum) {
  // Remembered so that progressFull can fill the display without knowing the scale of the
  // transfer.
  progressMaximum_ = maximum;
  env_.setProgress(position, maximum);
}

void TorvexLink::progressFull() {
  Torvex_SetProgress(progressMaximum_, progressMaximum_);
}

void TorvexLink::Torvex_RequestRead(uint32_t address, uint32_t count, uint8_t success,
                                    uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    ReplyAddress = address;
    // The count travels as one byte, and the faked read cuts it down the same way: 256 becomes 0.
    ReplyLength = count % 256;
    for (uint32_t i = 0; i < ReplyLength; ++i) ReplyData[i] = fakeRead(address + i);
    // The reply fields now hold what a real 0x81 reply would have left. The continuation waits for
    // Torvex_Idle, so callers see the same delayed completion in both modes.
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(1);
  push24(packet, address);
  packet.push_back(static_cast<uint8_t>(count));
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestWrite(uint32_t address, uint32_t count, const uint8_t* bytes,
                                     uint8_t success, uint8_t failure) {
  // Command, three address bytes, the count and 250 data bytes make 255, the limit of the length
  // byte. A larger request is shortened, so a caller must go on from ReplyLength and not from the
  // count it asked for.
  count = std::min<uint32_t>(count, 250);
  if (env_.cbEmulateTorvex()) {
    ReplyAddress = address;
    ReplyLength = count % 256;
    for (uint32_t i = 0; i < count; ++i) env_.emulatedWrite((address + i) & 0xFFFF, bytes[i]);
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(2);
  push24(packet, address);
  packet.push_back(static_cast<uint8_t>(count));
  packet.insert(packet.end(), bytes, bytes + count);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestCall(uint32_t address, uint8_t success, uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    env_.setEmulatedPC(address & 0xFFFF);
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(3);
  push24(packet, address);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestIdentify(uint8_t success, uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    TextReply = kFakeIdentity;
    fakeDone(success);
    return;
  }
  sendPacket(packetOf(5), success, failure);
}

void TorvexLink::Torvex_RequestIn(uint32_t address, uint8_t success, uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(6);
  push24(packet, address);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestOut(uint32_t address, uint8_t value, uint8_t success,
                                   uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(7);
  push24(packet, address);
  packet.push_back(value);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestCopyUp(uint32_t source, uint32_t destination, uint32_t count) {
  requestCopy(8, 1, source, destination, count);
}

// Source and destination name the highest byte of each range. With source 0x8003, destination
// 0x9003 and count 4, the faked copy moves 0x8003 down to 0x8000 onto 0x9003 down to 0x9000. This
// order suits an overlapping move to a higher address, where copying upwards would overwrite
// source bytes not yet read.
void TorvexLink::Torvex_RequestCopyDown(uint32_t source, uint32_t destination, uint32_t count) {
  requestCopy(9, static_cast<uint32_t>(-1), source, destination, count);
}

// Both copies: the agent's command, or the faked interface stepping through
// the emulated memory up or down (step 1 or -1, modulo 2^32).
void TorvexLink::requestCopy(uint8_t command, uint32_t step, uint32_t source, uint32_t destination,
                             uint32_t count) {
  if (env_.cbEmulateTorvex()) {
    for (uint32_t i = 0; i < count; ++i)
      env_.emulatedWrite((destination + i * step) & 0xFFFF, fakeRead(source + i * step));
    return;
  }
  std::vector<uint8_t> packet = packetOf(command);
  push24(packet, source);
  push24(packet, destination);
  push24(packet, count);
  // Continuation code 0 does nothing, so neither the reply nor a time-out starts further work.
  sendPacket(std::move(packet), 0, 0);
}

void TorvexLink::Torvex_RequestText(const std::string& text, uint8_t success, uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    TextReply = kFakeIdentity;
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(10);
  pushText(packet, text);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestOptions(uint32_t options) {
  if (env_.cbEmulateTorvex()) return;
  std::vector<uint8_t> packet = packetOf(0);
  push24(packet, options);
  sendPacket(std::move(packet), 0, 0);
}

// Asks for the 64-byte block BulkIndex. The index goes last because Torvex_SendFrame takes
// packet[4] as the value the reply must echo.
void TorvexLink::Torvex_RequestBlockRead(uint8_t success, uint8_t failure) {
  if (env_.cbEmulateTorvex()) {
    // The echo bytes are faked too, so that the loop's index check passes.
    ReplyAddress = BulkIndex;
    ReplyEcho = {static_cast<uint8_t>(BulkA), static_cast<uint8_t>(BulkB),
                 static_cast<uint8_t>(BulkIndex)};
    ReplyLength = 64;
    std::fill(ReplyData.begin(), ReplyData.begin() + 64, 0xE3);
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(16);
  packet.push_back(static_cast<uint8_t>(BulkA));
  packet.push_back(static_cast<uint8_t>(BulkB));
  packet.push_back(static_cast<uint8_t>(BulkIndex));
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestBlockWrite(uint8_t success, uint8_t failure) {
  if (BulkData.size() < 64 * (BulkIndex + 1)) return;  // no block loop running
  if (env_.cbEmulateTorvex()) {
    ReplyEcho = {static_cast<uint8_t>(BulkA), static_cast<uint8_t>(BulkB),
                 static_cast<uint8_t>(BulkIndex)};
    fakeDone(success);
    return;
  }
  std::vector<uint8_t> packet = packetOf(17);
  packet.push_back(static_cast<uint8_t>(BulkA));
  packet.push_back(static_cast<uint8_t>(BulkB));
  packet.push_back(static_cast<uint8_t>(BulkIndex));
  // Block 3, for example, is bytes 192 to 255 of BulkData.
  const auto from = BulkData.begin() + 64 * BulkIndex;
  packet.insert(packet.end(), from, from + 64);
  sendPacket(std::move(packet), success, failure);
}

void TorvexLink::Torvex_RequestValueText(uint32_t value, const std::string& text) {
  if (env_.cbEmulateTorvex()) return;
  std::vector<uint8_t> packet = packetOf(18);
  packet.push_back(static_cast<uint8_t>(value));
  pushText(packet, text);
  sendPacket(std::move(packet), 0, 0);
}

void TorvexLink::Torvex_Idle() {
  if (PendingIdleCont == 0) return;
  const uint8_t code = PendingIdleCont;
  // Cleared first, since the continuation may fake another request and store a new code here;
  // clearing it afterwards would stop a transfer after one step. Going through the idle call also
  // keeps a long faked transfer from nesting ever deeper.
  PendingIdleCont = 0;
  Torvex_RunContinuation(code);
}

// Carries on after a reply, a time-out or a faked request. The top bit of the code is ignored, and
// codes without a case do nothing. The multi-step transfers use pairs of success and failure: 4
// and 5 for saving, 6 and 7 for writing, 13 and 14 for block reads, 15 and 16 for block writes.
void TorvexLink::Torvex_RunContinuation(uint8_t code) {
  switch (code % 128) {
    case 1:
      Torvex_DumpLine();
      break;
    case 2:
      Torvex_ModifyStep();
      break;
    case 3:
      modifyDisplay();
      break;
    case 4:
      // A reply for another address, or carrying more than the transfer
      // still has room for, ends the save.
      if (ReplyAddress != XferPos || XferPos - XferStart + ReplyLength > XferData.size()) {
        Torvex_RunContinuation(5);
        break;
      }
      // With XferStart 0x8000 and XferPos 0x806E, the reply goes to offset 110 of the buffer.
      std::copy(ReplyData.begin(), ReplyData.begin() + ReplyLength,
                XferData.begin() + (XferPos - XferStart));
      XferPos += ReplyLength;
      Torvex_SaveNextChunk();
      break;
    case 5:
      XferData.clear();
      XferData.shrink_to_fit();
      Torvex_Write("failed");
      break;
    case 6:
      // The position moves by the count the reply reports. A reply for another address leaves it
      // alone, so the same chunk is sent again.
      if (ReplyAddress == XferPos) XferPos += ReplyLength;
      Torvex_WriteNextChunk();
      break;
    case 7:
      // After a time-out XferPos has not moved, which makes this a repeat of the chunk that got no
      // answer.
      Torvex_WriteNextChunk();
      break;
    case 8:
      Torvex_WriteLn(TextReply);
      // appendText adds to TextReply, so text left here would show up again before the next reply.
      TextReply.clear();
      break;
    case 9:
    case 10:
      showByteRead();
      break;
    case 12:
      Torvex_DisLine();
      break;
    case 13:
      // The echo is one byte and is compared with the low byte of the index. The size test also
      // catches a continuation that arrives after the buffer was freed.
      if (ReplyEcho[2] != static_cast<uint8_t>(BulkIndex) || ReplyLength > 64 ||
          BulkData.size() < 64 * (BulkIndex + 1)) {
        Torvex_RunContinuation(14);
        break;
      }
      std::copy(ReplyData.begin(), ReplyData.begin() + ReplyLength,
                BulkData.begin() + 64 * BulkIndex);
      ++BulkIndex;
      blockReadStep();
      break;
    case 15:
      // An acknowledgement for another block ends the loop, so BulkIndex counts only blocks
      // confirmed in order.
      if (ReplyEcho[2] != static_cast<uint8_t>(BulkIndex)) {
        Torvex_RunContinuation(16);
        break;
      }
      ++BulkIndex;
      blockWriteStep();
      break;
    case 14:
    case 16:
      BulkData.clear();
      BulkData.shrink_to_fit();
      Torvex_Write("failed");
      break;
    default:
      break;
  }
}

// Sends the next piece of XferData and returns; continuations 6 and 7 come back here until nothing
// remains. XferPos is a target address, and its distance from XferStart is the offset into the
// buffer.
void TorvexLink::Torvex_WriteNextChunk() {
  if (XferData.size() != XferLength) return;  // no transfer (a stray continuation)
  const uint32_t remaining = XferStart + XferLength - XferPos;
  const uint32_t offset = XferPos - XferStart;
  uint32_t n = 0;
  uint32_t escaped = 0;
  // The chunk is limited by its escaped size, not its byte count. Plain data gives 234 bytes, data
  // made up of 0xA6 and 0xA7 gives 117, and a pair at the end can bring the escaped size to 235.
  // The result stays below the 250 bytes at which Torvex_RequestWrite shortens a request.
  while (n < remaining && escaped < 234) {
    const uint8_t b = XferData[offset + n];
    escaped += (b == kEscape || b == kFrameStart) ? 2 : 1;
    ++n;
  }
  // Reached after the last chunk and also at once for an empty transfer. Freeing the buffer makes
  // the size test at the top turn away later continuations of a transfer that had data.
  if (n == 0) {
    XferData.clear();
    XferData.shrink_to_fit();
    if (SendingBlocks) {
      ++BlockIndex;
      Torvex_SendNextBlock();
    } else {
      progressFull();
    }
    return;
  }
  Torvex_SetProgress(static_cast<int32_t>(offset), static_cast<int32_t>(XferLength));
  // The pointer into XferData is needed only during this call: the bytes are copied into the
  // packet or written to the emulated memory before it returns.
  Torvex_RequestWrite(XferPos, n, XferData.data() + offset, 6, 7);
}

void TorvexLink::Torvex_SaveNextChunk() {
  if (XferData.size() != XferLength) return;  // no transfer (a stray continuation)
  // A range of 250 bytes is fetched as 110, 110 and 30; the next call finds 0 left and writes the
  // file.
  const uint32_t n = std::min<uint32_t>(110, XferStart + XferLength - XferPos);
  if (n < 1) {
    finishSave();
    return;
  }
  Torvex_SetProgress(static_cast<int32_t>(XferPos - XferStart), static_cast<int32_t>(XferLength));
  Torvex_RequestRead(XferPos, n, 4, 5);
}

void TorvexLink::finishSave() {
  progressFull();
  // Opening truncates an existing file, so it is done here, after the whole range has arrived, and
  // a transfer that fails midway does not get this far.
  std::ofstream file(XferFileName, std::ios::binary | std::ios::trunc);
  if (!file) {
    Torvex_WriteLn("Cannot create file " + XferFileName);
    return;
  }
  file.write(reinterpret_cast<const char*>(XferData.data()),
             static_cast<std::streamsize>(XferData.size()));
  XferData.clear();
  XferData.shrink_to_fit();
}

void TorvexLink::startBlockRead(uint32_t a, uint32_t b) {
  BulkA = a;
  BulkB = b;
  BulkIndex = 0;
  // 64 blocks of 64 bytes, the size that the checks on BulkIndex rely on. The buffer must exist
  // before the first step.
  BulkData.assign(4096, 0);
  blockReadStep();
}

void TorvexLink::startBlockWrite(uint32_t a, uint32_t b, uint8_t fill) {
  BulkA = a;
  BulkB = b;
  BulkIndex = 0;
  BulkData.assign(4096, fill);
  blockWriteStep();
}

void TorvexLink::blockReadStep() {
  blockStep(false);
}

void TorvexLink::blockWriteStep() {
  blockStep(true);
}

void TorvexLink::blockStep(bool write) {
  // Blocks 0 to 63 cover the 4096 bytes, so index 64 means the last one was confirmed.
  if (BulkIndex >= 64) {
    progressFull();
    BulkData.clear();
    BulkData.shrink_to_fit();
    return;
  }
  // Progress is counted in blocks here, not in bytes as in the chunked transfers.
  Torvex_SetProgress(static_cast<int32_t>(BulkIndex), 64);
  if (write)
    Torvex_RequestBlockWrite(15, 16);
  else
    Torvex_RequestBlockRead(13, 14);
}

}  // namespace tarn
