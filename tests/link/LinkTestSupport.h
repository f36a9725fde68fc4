#pragma once
// A window for the link host that records what it is given, and helpers
// that feed reply frames into the receiver.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/NextUartLink.h"
#include "link/TorvexLink.h"

namespace tarn {

class RecordingEnvironment : public LinkEnvironment {
 public:
  int32_t routing() const override { return route; }
  void toEmulatedUart(const uint8_t* bytes, std::size_t count) override {
    uart.insert(uart.end(), bytes, bytes + count);
  }
  bool serialOpen() const override { return open; }
  void serialWrite(const uint8_t* bytes, std::size_t count) override {
    writes.emplace_back(bytes, bytes + count);
  }
  void consoleWrite(const std::string& text) override { console += text; }
  void logLine(const std::string& text) override { log.push_back(text); }
  bool cbShowCommsBytes() const override { return showComms; }
  bool cbShowAll() const override { return showAll; }
  bool cbEmulateTorvex() const override { return fake; }
  uint8_t emulatedRead(uint16_t address) override { return memory[address]; }
  void emulatedWrite(uint16_t address, uint8_t value) override { memory[address] = value; }
  void setEmulatedPC(uint16_t address) override { pc = address; }
  void showSourcePage() override { sourceShown = true; }
  const MemoryImage* assembledImage() const override { return image; }

  int32_t route = 1;
  bool open = true;
  bool showComms = false;
  bool showAll = false;
  bool fake = false;
  std::vector<uint8_t> uart;
  std::vector<std::vector<uint8_t>> writes;
  std::string console;
  std::vector<std::string> log;
  std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
  uint16_t pc = 0;
  bool sourceShown = false;
  const MemoryImage* image = nullptr;

  // The packet of the last frame written, unescaped, without its checksum.
  std::vector<uint8_t> lastPacket() const {
    std::vector<uint8_t> packet;
    if (writes.empty()) return packet;
    const std::vector<uint8_t>& frame = writes.back();
    for (std::size_t i = 1; i < frame.size(); ++i) {
      uint8_t b = frame[i];
      if (b == 0xA6) b = frame[++i] == 0 ? 0xA6 : 0xA7;
      packet.push_back(b);
    }
    packet.pop_back();
    return packet;
  }
};

// The window with "Emulate Torvex" chosen: frames go into the Next's UART.
class UartEnvironment : public RecordingEnvironment {
 public:
  void toEmulatedUart(const uint8_t* bytes, std::size_t count) override {
    if (uartLink != nullptr) uartLink->send(bytes, count);
  }
  NextUartLink* uartLink = nullptr;
};

inline void feed(TorvexLink& link, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) link.Torvex_ReceiveByte(b);
}

// A reply frame for a payload (reply code first); the length byte is added.
inline std::vector<uint8_t> replyFrame(std::vector<uint8_t> payload) {
  payload.insert(payload.begin(), static_cast<uint8_t>(payload.size()));
  return TorvexLink::BuildFrame(payload.data(), payload.size());
}

// The agent's answer to a block read of index i, every data byte fill.
inline std::vector<uint8_t> blockReply(uint8_t a, uint8_t b, uint8_t i, uint8_t fill) {
  std::vector<uint8_t> reply = {0x90, a, b, i};
  reply.resize(68, fill);
  return replyFrame(reply);
}

// A target running the agent, in the test: answers every frame the host
// writes from and into its own 64 KB (ports are a second 256 bytes).
class SimulatedAgent {
 public:
  SimulatedAgent(TorvexLink& link, RecordingEnvironment& env) : link_(link), env_(env) {}
  // Answers the frames written since the last call, and those their replies
  // cause, until the host has nothing more to send.
  void pump(int limit = 10000) {
    while (answered_ < env_.writes.size() && limit-- > 0) answer(env_.writes[answered_++]);
  }
  std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
  std::array<uint8_t, 256> ports{};
  std::vector<std::vector<uint8_t>> packets;

 private:
  uint8_t& at(uint32_t a) { return a >= 0x10000 ? ports[a & 0xFF] : memory[a & 0xFFFF]; }
  void answer(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> p;
    for (std::size_t i = 1; i < frame.size(); ++i) {
      uint8_t b = frame[i];
      if (b == 0xA6) b = frame[++i] == 0 ? 0xA6 : 0xA7;
      p.push_back(b);
    }
    p.pop_back();
    packets.push_back(p);
    const uint32_t a = p.size() >= 5 ? (p[2] | p[3] << 8 | p[4] << 16) : 0;
    std::vector<uint8_t> r = {static_cast<uint8_t>(p[1] | 0x80)};
    switch (p[1]) {
      case 1:
        r.insert(r.end(), p.begin() + 2, p.begin() + 6);
        for (uint32_t i = 0; i < p[5]; ++i) r.push_back(memory[(a + i) & 0xFFFF]);
        break;
      case 2:
        for (uint32_t i = 0; i < p[5]; ++i) memory[(a + i) & 0xFFFF] = p[6 + i];
        r.insert(r.end(), p.begin() + 2, p.begin() + 6);
        break;
      case 3:
        r.insert(r.end(), p.begin() + 2, p.begin() + 5);
        break;
      case 5:
        for (char c : std::string("AGENT\r")) r.push_back(static_cast<uint8_t>(c));
        r.push_back(0);
        break;
      case 6:
        r.insert(r.end(), p.begin() + 2, p.begin() + 5);
        r.push_back(at(a));
        break;
      case 7:
        at(a) = p[5];
        r.insert(r.end(), p.begin() + 2, p.begin() + 5);
        break;
      default:
        return;
    }
    feed(link_, replyFrame(r));
  }
  TorvexLink& link_;
  RecordingEnvironment& env_;
  std::size_t answered_ = 0;
};

}  // namespace tarn
