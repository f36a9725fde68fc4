#pragma once
// A window for the link host that records what it is given, and helpers
// that feed reply frames into the receiver.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace tarn
