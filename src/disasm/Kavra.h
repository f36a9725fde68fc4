#pragma once
// Kavra, the command-file disassembler: a definition of one-letter commands
// (mDefn) drives two passes over the memory image, the first collecting
// labels, comments and headers, the second writing assemblable source into
// mOutput; equ lines for labels that got no line of their own close it.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "window/Memo.h"

namespace tarn {

class MemoryImage;
struct DecodeText;

// The tab's options and the shared column widths the run reads.
struct KavraOptions {
  bool cbCommentAddr = false;   // "CommentAddr"
  bool cbPlantOffsets = false;  // "PlantOffsets"
  bool cbDefaultToHex = true;   // "Default to hex numbers"
  bool cbKavraUseCommaInConditionals = false;
  bool cbDissForAncientTarn = false;
  int TidyLabelWidth = 24;
  int TidyCommentColumn = 56;
  int combMachineType = -1;  // the machine list item, for the Spectrum test
  uint8_t OutC0Value = 0;    // what OUT (C),0 writes
};

struct TKavraSymbol {
  std::string Name;
  int32_t Value = 0;
  uint8_t Kind = 0;  // 1 code label, 2 data label
  int32_t ValueNext = -1;
  int32_t NameNext = -1;
};

struct TKavraNote {
  uint8_t Kind = 0;  // 0 comment, 1 header
  int32_t Address = 0;
  std::string Text;
};

class Kavra {
 public:
  static constexpr int kMaxSymbols = 66000;
  static constexpr int kSymbolLimit = 65990;
  static constexpr int kMaxLoops = 250;
  static constexpr int kFileLimit = 129001;

  explicit Kavra(MemoryImage& memory);

  KavraOptions options;
  Memo mDefn{"mDefn"};
  Memo mOutput{"mOutput"};
  // Called after every definition line so the window stays responsive.
  std::function<void()> ProcessMessages;
  // The window's code view, refreshed after the f command loads a file.
  std::function<void()> TarnShowHex;

  void KavraDisassemble();
  void KavraRunCommand(const std::string& Line);
  void KavraDecodeOne();
  void KavraResetSymbols();
  // The byte marks go with the image: the owner calls this when it clears it.
  void ResetMarks();

  // Unit state.
  int32_t KavraPos = 0;
  int32_t KavraLineIndex = 0;
  uint8_t KavraError = 0;
  int32_t KavraPass = 1;
  int32_t KavraSymbolCount = 0;
  int32_t KavraOffsetSet = 0;
  int32_t KavraAutoLabelStart = 0;
  int32_t KavraAutoLabelEnd = 0;
  uint8_t KavraDefaultToHex = 1;
  uint8_t KavraIsSpectrum = 0;
  uint8_t KavraLastLineEmpty = 1;
  int32_t KavraGraphicsWidth = 1;
  char KavraGraphicsOffChar = '.';
  char KavraGraphicsOnChar = 'X';

  // Texts and marks the decoder and the data generators share.
  std::string KavraNumberText(int Digits, int64_t Value) const;
  std::string KavraNumberTextBare(int Digits, int64_t Value) const;
  bool KavraParseNumber(const std::string& Line, int& Index, int64_t& Value) const;
  bool KavraParseLength(const std::string& Line, int& Index, int64_t& Value) const;
  std::string KavraConditionSeparator() const;
  void KavraMarkLabel(int64_t Address);
  std::string KavraLabelText(int64_t Address);
  std::string KavraByteText(uint8_t Value) const;
  std::string KavraWordText(int32_t Value);
  std::string KavraOffsetText(int Register, int Displacement);
  static bool KavraIsLabelText(const std::string& Text);
  void KavraAddSymbol(const std::string& Name, int32_t Value, uint8_t Kind);
  int32_t findSymbolByName(const std::string& Name) const;
  int32_t findSymbolByValue(int32_t Value, uint8_t Kind) const;
  const TKavraSymbol& symbol(int32_t Index) const {
    return KavraSymbols_[static_cast<std::size_t>(Index)];
  }

  void KavraWriteLine(const std::string& Text);
  void KavraMessage(const std::string& Text);
  void KavraEmitLine(int32_t Address, int32_t Length, const std::string& Text, std::string Comment);
  void KavraAddNote(int32_t Address, const std::string& Text, uint8_t Kind);
  void KavraDefb(int64_t Count, int PerLine, bool UseSymbols);
  void KavraDefbText(int64_t Count, int PerLine);
  void KavraDefh(int64_t Count, int64_t PerLine, bool UseSymbols);
  void KavraDefw(int64_t Count, int PerLine, bool UseSymbols);
  void KavraDefg(int BytesPerItem, int64_t Count);
  void KavraDefs(int64_t Count, uint8_t Fill, bool CheckFill);
  void KavraSetOrigin(int32_t Address, const std::string& Comment);

  // The byte marks of an address (0 for one outside the image).
  enum : uint8_t { kLabelWanted = 1, kNoLabel = 2, kEmitted = 4 };
  bool hasMark(int64_t Address, uint8_t Mark) const;
  uint8_t byteAt(int64_t Address) const;
  void advance(int64_t Bytes);
  void setMark(int64_t Address, uint8_t Mark);
  void clearMark(int64_t Address, uint8_t Mark);
  std::string& offsetName(int Register, int Set, int Displacement) {
    return KavraOffsetNames_[static_cast<std::size_t>((Register * 32 + Set) * kOffsetSpan +
                                                      Displacement + 128)];
  }

 private:
  static constexpr int kOffsetSpan = 257;  // displacements -128..128

  std::string nameField(const std::string& Name) const;
  std::string padTo(std::string Line, int Column) const;
  bool isRealLabel(const std::string& Name) const;
  void equStarLine(const std::string& Name, int32_t K, int64_t Address);
  void addressEquLine(int64_t Address);
  void dataEquLine(const std::string& Name, int32_t Value);
  void plantOffsets();
  void afterData(int32_t Start, int64_t Length);
  void clearRunMarks();
  void commandFile(const std::string& Name);
  bool lengthArg(const std::string& Line, int& Index, int64_t& Value, const char* Message);

  MemoryImage& memory_;
  std::vector<uint8_t> marks_;  // per cell
  std::vector<TKavraSymbol> KavraSymbols_;
  std::array<int32_t, 256> KavraValueHash_{};
  std::array<int32_t, 256> KavraNameHash_{};
  std::vector<std::string> KavraOffsetNames_;
  std::list<TKavraNote> KavraNotes_;
};

}  // namespace tarn
