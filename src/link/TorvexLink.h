#pragma once
// The host side of the Torvex development link. It never waits: received
// bytes come in one at a time through Torvex_ReceiveByte, time passes through
// Torvex_Tick, and every request stores the continuation codes that carry on
// when its reply (or its time-out) arrives.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assembler/LinkServices.h"
#include "disasm/ExprEval.h"

namespace tarn {

class MemoryImage;

// What the link needs of the window and of the machines around it. The
// defaults are a window with nothing attached.
class LinkEnvironment {
 public:
  virtual ~LinkEnvironment() = default;
  // combUARTBehaviour: 0 "Emulate Torvex", 1 "External Torvex", 2 "(No Tvx)
  // Drive Hardware".
  virtual int32_t routing() const { return 1; }
  // Bytes for the emulated Next's UART receive ring, in order.
  virtual void toEmulatedUart(const uint8_t* bytes, std::size_t count) {
    (void)bytes;
    (void)count;
  }
  virtual bool serialOpen() const { return false; }
  // One write of the serial port.
  virtual void serialWrite(const uint8_t* bytes, std::size_t count) {
    (void)bytes;
    (void)count;
  }
  // The link console qelTorvex, without a line end of its own.
  virtual void consoleWrite(const std::string& text) { (void)text; }
  // One line of the byte-log console qelConsole2 (CR LF added by the console).
  virtual void logLine(const std::string& text) { (void)text; }
  virtual void setProgress(int32_t position, int32_t maximum) {
    (void)position;
    (void)maximum;
  }
  virtual bool cbShowCommsBytes() const { return false; }
  virtual bool cbShowAll() const { return false; }
  virtual bool cbEmulateTorvex() const { return false; }
  // The emulated machine as the running Z80 sees it (faked requests).
  virtual uint8_t emulatedRead(uint16_t address) {
    (void)address;
    return 0;
  }
  virtual void emulatedWrite(uint16_t address, uint8_t value) {
    (void)address;
    (void)value;
  }
  virtual void setEmulatedPC(uint16_t address) { (void)address; }
  // The e command: show the source page and focus its editor.
  virtual void showSourcePage() {}
  // A key of the console's command line (echo and line editing).
  virtual void localKeyPress(int key) { (void)key; }
  // The assembled memory image that sending code reads from (may be null).
  virtual const MemoryImage* assembledImage() const { return nullptr; }
};

// Relocates the agent of a template to a load address: the N image bytes with
// the two digit groups of its text written and every listed word moved. False
// when the agent and its workspace would pass the end of the 64 KB.
bool Torvex_RelocateAgent(uint32_t address, std::vector<uint8_t>& out,
                          std::span<const uint8_t> agentTemplate);

class TorvexLink : public LinkHost {
 public:
  static constexpr uint8_t kFrameStart = 0xA7;
  static constexpr uint8_t kEscape = 0xA6;
  static constexpr int32_t kReplyTimeoutMs = 3000;
  static constexpr int32_t kBootTickMs = 60;
  static constexpr uint32_t kMaxConsoleLength = 0x1000000;

  explicit TorvexLink(LinkEnvironment& environment);

  // Frames.
  static std::vector<uint8_t> BuildFrame(const uint8_t* packet, std::size_t count);
  void Torvex_SendFrame(const uint8_t* packet, std::size_t count);
  void Torvex_ReceiveByte(uint8_t b);
  void Torvex_StartReplyTimer(int32_t milliseconds);
  void Torvex_Timeout();
  // Time passing: runs the reply time-out and the boot pacing timer.
  void Torvex_Tick(int32_t elapsedMs);
  bool replyTimerRunning() const { return replyTimerMs_ > 0; }
  bool bootTimerRunning() const { return bootTimerEnabled_; }

  // Requests (each returns at once; its continuation runs later).
  void Torvex_RunContinuation(uint8_t code);
  void Torvex_Idle();
  void Torvex_RequestRead(uint32_t address, uint32_t count, uint8_t success, uint8_t failure);
  void Torvex_RequestWrite(uint32_t address, uint32_t count, const uint8_t* bytes, uint8_t success,
                           uint8_t failure);
  void Torvex_RequestCall(uint32_t address, uint8_t success, uint8_t failure);
  void Torvex_RequestIdentify(uint8_t success, uint8_t failure);
  void Torvex_RequestIn(uint32_t address, uint8_t success, uint8_t failure);
  void Torvex_RequestOut(uint32_t address, uint8_t value, uint8_t success, uint8_t failure);
  void Torvex_RequestCopyUp(uint32_t source, uint32_t destination, uint32_t count);
  void Torvex_RequestCopyDown(uint32_t source, uint32_t destination, uint32_t count);
  void Torvex_RequestText(const std::string& text, uint8_t success, uint8_t failure);
  void Torvex_RequestOptions(uint32_t options);
  void Torvex_RequestBlockRead(uint8_t success, uint8_t failure);
  void Torvex_RequestBlockWrite(uint8_t success, uint8_t failure);
  void Torvex_RequestValueText(uint32_t value, const std::string& text);

  // Transfers.
  void Torvex_WriteNextChunk();
  void Torvex_SaveNextChunk();
  void startBlockRead(uint32_t a, uint32_t b);
  void startBlockWrite(uint32_t a, uint32_t b, uint8_t fill);

  // Console.
  void Torvex_Command(const std::string& line);
  void Torvex_Key(int key);
  void Torvex_Write(const std::string& text) { env_.consoleWrite(text); }
  void Torvex_WriteLn(const std::string& text) { env_.consoleWrite(text + "\r\n"); }
  void Torvex_SetProgress(int32_t position, int32_t maximum);

  // Agent download.
  // False when the agent would not fit below 64 KB at that address.
  bool Torvex_BuildAgent(uint32_t address, std::vector<uint8_t>& out);
  void Torvex_SendBootImage(uint32_t address);
  void Torvex_BootSendChunk();
  bool Torvex_BootTick();

  // Sending assembled code.
  void Torvex_SendAssembledCode();
  void Torvex_SendNextBlock();

  // LinkHost.
  void Torvex_ClearSymbols() override { LinkEval.ClearSymbols(); }
  void Torvex_AddSymbol(const std::string& Name, int64_t Value) override {
    LinkEval.AddSymbol(Name, Value);
  }
  void Torvex_ClearBlocks() override;
  void Torvex_AddBlock(uint32_t Address, uint32_t Length, uint32_t Entry) override;
  void Torvex_WriteEmptyLine() override { Torvex_WriteLn(""); }

  // Reply fields.
  uint32_t ReplyAddress = 0;
  uint32_t ReplyLength = 0;
  std::vector<uint8_t> ReplyData = std::vector<uint8_t>(65536);
  std::array<uint8_t, 3> ReplyEcho{};
  std::string TextReply;

  // Pending request.
  uint8_t SuccessCont = 0;
  uint8_t FailCont = 0;
  uint8_t PendingIdleCont = 0;

  // Re-send copy.
  std::array<uint8_t, 4096> ResendBuf{};
  uint32_t ResendLength = 0;

  // Receiver.
  uint8_t RxState = 0;
  bool EscapePending = false;
  uint8_t RxSum = 0;
  uint32_t RxLength = 0;
  uint32_t RxCount = 0;
  std::array<uint8_t, 257> RxBytes{};
  uint32_t BootAddress = 0;

  // Transfers.
  uint32_t XferStart = 0;
  uint32_t XferLength = 0;
  uint32_t XferPos = 0;
  std::string XferFileName;
  std::vector<uint8_t> XferData;
  bool SendingBlocks = false;
  uint32_t BulkA = 0;
  uint32_t BulkB = 0;
  uint32_t BulkIndex = 0;
  std::vector<uint8_t> BulkData;

  // Console.
  TIntEval LinkEval;
  uint8_t KeyMode = 0;
  uint32_t DumpStart = 0, DumpAddress = 0;
  bool DumpBusy = false;
  int32_t DumpRepeat = 0, DumpDirection = 1;
  uint32_t DisStart = 0, DisAddress = 0;
  bool DisBusy = false;
  int32_t DisRepeat = 0;
  uint8_t ModifyState = 0;
  uint32_t ModifyAddress = 0;
  static constexpr int kModifyLevels = 101;
  struct ModifyLoop {
    int32_t Position = 0;
    uint32_t Passes = 0;
  };
  std::array<ModifyLoop, kModifyLevels> ModifyLoops{};
  int32_t ModifyDepth = 0;
  uint32_t InRequestAddress = 0;

  // Boot download.
  std::vector<uint8_t> BootBuf;
  uint32_t BootPos = 0;
  uint32_t BootRemaining = 0;

  // Code blocks.
  struct Block {
    uint32_t Length = 0;
    uint32_t Address = 0;
    int32_t Entry = -1;
    uint32_t Position = 0;
  };
  std::array<Block, kMaxBlocks> Blocks{};
  uint32_t BlockIndex = 0;

 private:
  void sendPacket(std::vector<uint8_t> packet, uint8_t success, uint8_t failure);
  void Torvex_ReplyHandler();
  bool fillReplyFields();
  void appendText();
  void logReply();
  void fakeDone(uint8_t success) { PendingIdleCont = success; }
  uint8_t fakeRead(uint32_t address) { return env_.emulatedRead(address & 0xFFFF); }
  void requestCopy(uint8_t command, uint32_t step, uint32_t source, uint32_t destination,
                   uint32_t count);
  bool Torvex_EvalArg(uint32_t& value);
  void progressFull();
  void blockReadStep();
  void blockWriteStep();
  void blockStep(bool write);
  void Torvex_DumpLine();
  void dumpPage(int direction);
  void Torvex_DisLine();
  void disNextLine();
  void Torvex_ModifyStep();
  void modifyDisplay();
  void showByteRead();
  void loadFile(const std::string& args);
  void saveFile();
  bool evalTransferArgs(const std::string& line);
  void finishSave();
  void leavePaging();

  LinkEnvironment& env_;
  int32_t replyTimerMs_ = 0;
  bool bootTimerEnabled_ = false;
  int32_t bootTimerMs_ = 0;
  int32_t progressMaximum_ = 65536;
  // The reply code the outstanding request waits for (0 none), and for the
  // codes that echo one, the address or block index it asked about.
  uint8_t expectedReply_ = 0;
  uint32_t expectedAddress_ = 0;
  bool expectAddress_ = false;
  std::size_t modifyStringOffset_ = 0;
  std::string rxbLine_;
  std::string rxuLine_;
};

}  // namespace tarn
