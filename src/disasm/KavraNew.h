#pragma once
// Kavra New, the interactive disassembler: a grid of 65,536 address rows in
// which the user gives each byte a type letter, labels, a comment and the
// index-displacement name set in force; the update decodes the range into
// the grid's derived cells, and the tool saves its annotations as a
// definition file and writes the range out as assemblable source.
//
// This is the tool without its window: the grids are plain text tables and
// the window's controls are fields, so a view shows them and calls the
// operations below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disasm/KavraNewDecode.h"

namespace tarn {

class MemoryImage;

// A table of text cells, addressed (column, row) as the window's grids are.
class KavraNewGrid {
 public:
  KavraNewGrid(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool contains(int column, int row) const {
    return column >= 0 && column < columns_ && row >= 0 && row < rows_;
  }
  std::string& cell(int column, int row) {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  const std::string& cell(int column, int row) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  int TopRow = 1;  // below the title row

 private:
  int columns_;
  int rows_;
  std::vector<std::string> cells_;
};

// The tab's options and edits, and the shared column widths the source
// output reads.
struct KavraNewOptions {
  bool cbKavraNewCollapse = true;      // "Collapse multi-byte instructions"
  bool cbKavraNewDefaultToHex = true;  // "Default to hex numbers"
  bool cbKavraNewCommentAddr = false;  // "CommentAddr"
  bool cbKavraUseCommaInConditionals = false;
  std::string eKavraNewStart = "C000";   // "Start:"
  std::string eKavraNewLength = "4000";  // "Length:"
  int TidyLabelWidth = 24;
  int TidyCommentColumn = 56;
  double jceKvn_DataExcess = 0;
  uint8_t OutC0Value = 0;  // what OUT (C),0 writes
};

class KavraNew : public KavraNewLabelServices {
 public:
  // Main grid columns.
  enum Column : int {
    kAddr = 0,
    kData,
    kType,
    kLabelC,
    kCode,
    kComment,
    kLabelD,
    kIXSet,
    kIYSet,
    kGoto,
    kFlags,
    kColumns
  };
  static constexpr int kMainRows = 65537;
  static constexpr int kReturnRows = 30;  // title row and 29 entries
  static constexpr int kOffsetRows = 257;
  static constexpr int kOffsetColumns = 17;
  static constexpr int kPatternRows = 17;
  static constexpr int kNormalRowHeight = 18;
  static constexpr int kCollapsedRowHeight = 5;

  explicit KavraNew(const MemoryImage& memory);

  KavraNewOptions options;

  KavraNewGrid jvSG_Kavra{kColumns, kMainRows};
  KavraNewGrid jvSG_ReturnAddrs{2, kReturnRows};
  KavraNewGrid sgOffsetsIX{kOffsetColumns, kOffsetRows};
  KavraNewGrid sgOffsetsIY{kOffsetColumns, kOffsetRows};
  KavraNewGrid sgPatterns{2, kPatternRows};
  // Height in pixels of each main-grid row (index = row).
  std::vector<uint8_t> RowHeights = std::vector<uint8_t>(kMainRows, kNormalRowHeight);
  // The main grid's current cell and the address scroll bar's position.
  int CurrentRow = 1;
  int CurrentColumn = kLabelC;
  int sbKavraNewAddr = 0;
  // Which control the last navigation gave the focus: 0 main grid, 1 return stack.
  int Focus = 0;

  // Used-offset marks [set][displacement + 128].
  std::array<std::array<uint8_t, 256>, 16> KavraNewUsedIXOffsets{};
  std::array<std::array<uint8_t, 256>, 16> KavraNewUsedIYOffsets{};

  uint32_t KavraNewStart = 0;
  uint32_t KavraNewLength = 0;
  bool bKavraNewModified = false;
  int32_t LastCurrentAddr = -1;
  std::string KavraNewFileName = "NEWFILE.DFN";

  uint8_t KavraNewNumberFormatHex = 1;
  int32_t KavraNewLastCodeRef = -1;
  int32_t KavraNewLastDataRef = -1;
  int32_t KavraNewIXSet = 0;
  int32_t KavraNewIYSet = 0;

  // Number and label texts.
  std::string KavraNewNumberText(int64_t Value, int Digits) const;
  std::string KavraNewPrefixedNumberText(int64_t Value, int Digits) override;
  static std::string KavraNewLabelName(int64_t Address, bool Hex);
  std::string KavraNewAutoLabelName(int64_t Address) const;
  std::string KavraNewConditionSeparator() override;
  std::string KavraNewCodeLabel(int32_t Address) override;
  std::string KavraNewByteLabel(uint8_t Value) override;
  std::string KavraNewDataLabel(uint32_t Value) override;
  std::string KavraNewGetCodeLabelForAddr(int32_t Address) const;

  // Lifecycle.
  void KavraNewInit();
  void KavraNewInitOffsetGrid(KavraNewGrid& Grid);
  void KavraNewInitPatterns();
  void btnKavraNewLoadClick();
  void eKavraNewStartChange();  // either edit changed
  void cbKavraNewDefaultToHexClick(bool Checked);
  bool KavraNewModified() const { return bKavraNewModified; }
  // Entry of the tab: the first one initialises the tool and reads the
  // start-up definition InitialFile (the setting "InitialKavraNewFile") when
  // it names an existing file other than "NEWFILE.DFN"; every one updates.
  void tsKavraNewEnter(const std::string& InitialFile);
  void cbKavraNewCollapseClick(bool Checked);
  void cbKavraNewCommentAddrClick(bool Checked);

  // The update and the automatic labels.
  void KavraNewUpdate();
  void KavraNewUpdateAutoLabelsClick();

  // Navigation and editing.
  void KavraNewGoto(int32_t Destination, int32_t From, bool Push);
  void KavraNewUpdateGotos();
  void KavraNewRowInsertAt(int Row, int Count);
  void KavraNewRowDeleteAt(int Row, int Count);
  // A mouse press on a main-grid cell: follows its GOTO address from the CODE
  // or GOTO column, or from any column with Ctrl held.
  void jvSG_KavraMouseDown(int Column, int Row, bool CtrlHeld);
  void jvSG_ReturnAddrsMouseDown(int Row);
  static bool jvSG_KavraSelectCell(int Column);
  static bool sgOffsetsSelectCell(int Column) { return Column >= 3 && Column <= 16; }
  // The text of an editable cell changed while being edited.
  void jvSG_KavraSetEditText(int Column, int Row, const std::string& Text);
  // What a key in the main grid asks the window to do beyond the grid.
  enum class KeyAction { None, ShowGoto };
  // Every key marks the tool changed; returns whether the key was consumed.
  bool jvSG_KavraKeyPress(char Key, KeyAction& Action);
  void btnKavraNewClearReturnAddrsClick();
  void sbKavraNewAddrChange(int Position);
  void KavraNewGotoAndClose(int64_t Value);  // the Goto dialog's jump

  // Definition files. Both throw std::runtime_error when the file does not
  // open; the load keeps what it read until then.
  void KavraNewSaveToFile(const std::string& Path);
  void KavraNewLoadFromFile(const std::string& Path);
  std::string KavraNewDefinitionText() const;
  void KavraNewReadDefinition(const std::string& Text);

  // "Copy To Tarn": the source lines of the range.
  std::vector<std::string> KavraNewSourceLines();

  uint8_t byteAt(uint32_t Address) const;

  // Label services the decoder calls.
  void beginDecode() override;
  void markLabelWanted(int32_t) override {}
  std::string offsetName(int Register, int Displacement) override;
  int32_t lastCodeRef() const override { return KavraNewLastCodeRef; }

 private:
  void writeReturnStackHead();
  void rewriteAddressColumn();
  std::string& mainCell(int Column, uint32_t Address) {
    return jvSG_Kavra.cell(Column, static_cast<int>(Address) + 1);
  }
  const std::string& mainCell(int Column, uint32_t Address) const {
    return jvSG_Kavra.cell(Column, static_cast<int>(Address) + 1);
  }
  void continuation(uint32_t Address, int Distance);
  void clearAutoLabels();

  const MemoryImage& memory_;
  bool bNoUpdate_ = false;  // a definition file is being read
  bool bEntered_ = false;   // the tab was entered in this run
};

// Texts of upper-case hexadecimal with at least Digits digits.
std::string KavraNewHex(uint64_t Value, int Digits);
// The leading hexadecimal digits of text (none: -1).
int64_t KavraNewParseHexRun(const std::string& Text, std::size_t& Pos);

}  // namespace tarn
