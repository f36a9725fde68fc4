// Frames of the link: escaping, checksums, the receiver's states, the
// interpretation of reply frames, the reply time-out and the byte log.
#include <cstdio>

#include "link/TorvexLink.h"

namespace tarn {

namespace {

std::string hex2(uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// A raw 0xA7 inside the data would look like a new frame to the receiver, so 0xA6 goes out as A6
// 00 and 0xA7 as A6 01. Torvex_ReceiveByte turns the pairs back.
void appendEscaped(std::vector<uint8_t>& frame, uint8_t b) {
  if (b == TorvexLink::kEscape || b == TorvexLink::kFrameStart) {
    frame.push_back(TorvexLink::kEscape);
    frame.push_back(b == TorvexLink::kEscape ? 0x00 : 0x01);
  } else {
    frame.push_back(b);
  }
}

// Low byte first: the bytes 34 12 01 give 0x011234.
uint32_t address24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16;
}

}  // namespace

// The environment is kept by reference, so it must outlive the link, and it must already accept
// calls because the progress display is set here.
TorvexLink::TorvexLink(LinkEnvironment& environment) : env_(environment) {
  Torvex_SetProgress(0, 65536);
}

std::vector<uint8_t> TorvexLink::BuildFrame(const uint8_t* packet, std::size_t count) {
  std::vector<uint8_t> frame;
  // Worst case: one start byte, two bytes for each packet byte and two for the checksum.
  frame.reserve(count * 2 + 3);
  frame.push_back(kFrameStart);
  uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum = static_cast<uint8_t>(sum + packet[i]);
    appendEscaped(frame, packet[i]);
  }
  // The checksum makes the unescaped bytes add up to 0 modulo 256. The packet 01 05 sums to 06, so
  // FA is added and the frame is A7 01 05 FA.
  appendEscaped(frame, static_cast<uint8_t>(0 - sum));
  return frame;
}

void TorvexLink::Torvex_SendFrame(const uint8_t* packet, std::size_t count) {
  if (count < ResendBuf.size()) {
    std::copy(packet, packet + count, ResendBuf.begin());
    ResendLength = static_cast<uint32_t>(count);
  } else {
    ResendLength = 0;
  }
  const std::vector<uint8_t> frame = BuildFrame(packet, count);
  switch (env_.routing()) {
    case 0:
      env_.toEmulatedUart(frame.data(), frame.size());
      break;
    case 1:
      if (env_.serialOpen()) env_.serialWrite(frame.data(), frame.size());
      break;
    default:
      break;
  }
  if (env_.cbShowCommsBytes()) {
    std::string line = "txb: ";
    for (uint8_t b : frame) {
      line += hex2(b) + " ";
      // The prefix takes 5 characters and a byte takes 3, so a line is written after 16 bytes (5 +
      // 48 = 53).
      if (line.size() >= 52) {
        env_.logLine(line);
        line = "     ";
      }
    }
    env_.logLine(line);
  }
  // What the agent answers this request with; a reply of any other kind is
  // late or stray and must not run this request's continuations.
  expectedReply_ = count >= 2 ? static_cast<uint8_t>(packet[1] | 0x80) : 0;
  expectAddress_ = false;
  if (count >= 5) {
    // packet[1] is the command. These requests carry a 24-bit address in packet[2] to packet[4],
    // while the block commands 16 and 17 have their block index in packet[4]. Torvex_ReplyHandler
    // compares the echoed value with it.
    switch (packet[1]) {
      case 1:
      case 2:
      case 3:
      case 6:
      case 7:
        expectAddress_ = true;
        expectedAddress_ = address24(packet + 2);
        break;
      case 16:
      case 17:
        expectAddress_ = true;
        expectedAddress_ = packet[4];
        break;
      default:
        break;
    }
  }
  // The timer starts even when the routing above wrote nothing, so a request without a listener
  // still ends through FailCont.
  Torvex_StartReplyTimer(kReplyTimeoutMs);
  RxState = 0;
}

void TorvexLink::Torvex_StartReplyTimer(int32_t milliseconds) {
  replyTimerMs_ = milliseconds >= 1 ? milliseconds : 0;
}

void TorvexLink::Torvex_Timeout() {
  Torvex_StartReplyTimer(0);
  // Cleared before the continuation runs, because that may send a new request which sets its own
  // expected code.
  expectedReply_ = 0;
  Torvex_RunContinuation(FailCont);
}

void TorvexLink::Torvex_Tick(int32_t elapsedMs) {
  if (replyTimerMs_ > 0) {
    replyTimerMs_ -= elapsedMs;
    if (replyTimerMs_ <= 0) Torvex_Timeout();
  }
  if (bootTimerEnabled_) {
    bootTimerMs_ += elapsedMs;
    // One boot tick for each full 60 ms, with the rest carried over: 150 ms gives two ticks and
    // leaves 30. The loop also ends as soon as Torvex_BootTick returns false.
    while (bootTimerEnabled_ && bootTimerMs_ >= kBootTickMs) {
      bootTimerMs_ -= kBootTickMs;
      bootTimerEnabled_ = Torvex_BootTick();
    }
    if (!bootTimerEnabled_) bootTimerMs_ = 0;
  }
}

// RxState is 0 outside a frame, 1 at the length, 2 in the payload, 3 at the checksum, 4 while a
// reply is handled, and 5 and 6 at the low and high byte of a boot address. A raw start byte
// restarts the frame from whatever state the receiver is in.
void TorvexLink::Torvex_ReceiveByte(uint8_t b) {
  if (env_.cbShowCommsBytes()) {
    if (rxbLine_.empty()) rxbLine_ = "rxb:";
    rxbLine_ += " " + hex2(b);
    if (rxbLine_.size() >= 158) {
      env_.logLine(rxbLine_);
      rxbLine_.clear();
    }
  }
  if (b == kFrameStart) {
    RxState = 1;
    EscapePending = false;
    RxSum = 0;
    if (!rxuLine_.empty()) env_.logLine(rxuLine_);
    rxuLine_.clear();
    return;
  }
  if (b == kEscape) {
    EscapePending = true;
    return;
  }
  // The test for a pending escape lets A6 FF, the boot request, through outside a frame. Other
  // unframed bytes are gathered for the log until the next start byte.
  if (!EscapePending && RxState == 0) {
    if (b == 0xFF && rxuLine_.empty()) return;
    if (rxuLine_.empty()) rxuLine_ = "rxu:";
    rxuLine_ += " " + hex2(b);
    return;
  }
  if (EscapePending) {
    EscapePending = false;
    if (b == 0x00) {
      b = kEscape;
    } else if (b == 0x01) {
      b = kFrameStart;
    } else if (b == 0xFF) {
      RxState = 5;
      return;
    }
  }
  // The sum runs over the unescaped length, payload and checksum, so a good frame ends at 0.
  RxSum = static_cast<uint8_t>(RxSum + b);
  switch (RxState) {
    case 1:
      RxLength = b;
      RxCount = 0;
      RxState = b != 0 ? 2 : 3;
      break;
    case 2:
      RxBytes[RxCount++] = b;
      if (RxCount == RxLength) RxState = 3;
      break;
    case 3:
      // The checksum lands just behind the payload, at index 255 at most, which fits the 257 bytes
      // of RxBytes.
      RxBytes[RxCount] = b;
      if (env_.cbShowCommsBytes() && !rxbLine_.empty()) {
        env_.logLine(rxbLine_);
        rxbLine_.clear();
      }
      // A frame of length 0 carries no reply code: it is dropped like a
      // frame with a bad checksum rather than read from the last frame's bytes.
      if (RxSum == 0 && RxLength != 0) {
        RxState = 4;
        Torvex_ReplyHandler();
      }
      RxState = 0;
      break;
    case 5:
      BootAddress = b;
      RxState = 6;
      break;
    case 6:
      // The low byte came first: 00 then 80 gives 0x8000.
      BootAddress += 256u * b;
      RxState = 0;
      Torvex_SendBootImage(BootAddress);
      break;
    default:
      break;
  }
}

void TorvexLink::logReply() {
  uint32_t n = RxLength;
  if (!env_.cbShowAll() && n > 6) n = 6;
  std::string line = "rx: ";
  for (uint32_t i = 0; i < n; ++i) {
    line += hex2(RxBytes[i]) + " ";
    if (line.size() >= 40) {
      env_.logLine(line);
      line = "     ";
    }
  }
  if (line.size() > 5) env_.logLine(line);
  if (!env_.cbShowAll() && RxLength > 6) env_.logLine("...");
}

// Every field is read from this frame's own bytes: a reply shorter than its
// code's fields, or whose count runs past its end, changes nothing.
bool TorvexLink::fillReplyFields() {
  const uint8_t code = RxBytes[0];
  const uint8_t* p = RxBytes.data();
  auto need = [&](uint32_t bytes) { return RxLength >= bytes; };
  switch (code) {
    case 0x81:
      // The count in p[4] may be read only once five bytes are known to be there, so the order of
      // the two tests matters.
      if (!need(5) || !need(5u + p[4])) return false;
      ReplyAddress = address24(p + 1);
      ReplyLength = p[4];
      std::copy(p + 5, p + 5 + ReplyLength, ReplyData.begin());
      return true;
    case 0x82:
      if (!need(5)) return false;
      ReplyAddress = address24(p + 1);
      ReplyLength = p[4];
      return true;
    case 0x83:
    case 0x87:
      if (!need(4)) return false;
      ReplyAddress = address24(p + 1);
      return true;
    case 0x86:
      if (!need(5)) return false;
      ReplyAddress = address24(p + 1);
      ReplyLength = 1;
      ReplyData[0] = p[4];
      return true;
    case 0x88:
    case 0x89:
      return true;
    case 0x90:
      // One code byte, three echo bytes and 64 data bytes make 68.
      if (!need(68)) return false;
      std::copy(p + 1, p + 4, ReplyEcho.begin());
      ReplyLength = 64;
      std::copy(p + 4, p + 68, ReplyData.begin());
      return true;
    case 0x91:
      if (!need(4)) return false;
      std::copy(p + 1, p + 4, ReplyEcho.begin());
      return true;
    default:
      return false;
  }
}

void TorvexLink::appendText() {
  for (uint32_t i = 1; i < RxLength; ++i) {
    const char c = static_cast<char>(RxBytes[i]);
    TextReply += c;
    if (c == '\r') {
      TextReply += '\n';
      TextReply += '\x1B';
    }
  }
}

void TorvexLink::Torvex_ReplyHandler() {
  if (env_.cbShowCommsBytes()) logReply();
  const uint8_t code = RxBytes[0];
  if (code != expectedReply_) return;
  if (code == 0x85 || code == 0x8A) {
    appendText();
    // A text reply may be spread over several frames and is complete when a frame ends in 0. The
    // length test keeps the code byte itself from being taken as that ending.
    if (RxLength >= 2 && RxBytes[RxLength - 1] == 0) {
      expectedReply_ = 0;
      Torvex_RunContinuation(SuccessCont);
    }
    return;
  }
  if (expectAddress_) {
    const uint8_t* p = RxBytes.data();
    const bool block = code == 0x90 || code == 0x91;
    if (RxLength < 4) return;
    const uint32_t echoed = block ? p[3] : address24(p + 1);
    if (echoed != expectedAddress_) return;
  }
  if (!fillReplyFields()) return;
  // The request is closed before its continuation runs. The continuation may send the next
  // request, and clearing these fields afterwards would wipe out the new one's expected code,
  // FailCont and timer.
  expectedReply_ = 0;
  FailCont = 0;
  Torvex_StartReplyTimer(0);
  Torvex_RunContinuation(SuccessCont);
}

}  // namespace tarn
