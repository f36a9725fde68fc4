#pragma once
// The two small dialogs of the interactive disassembler without their
// windows: the Overwrite dialog writes one type text or a repeated type
// pattern into a block of TYPE cells, the Goto dialog scrolls the grid to one
// of eight editable presets. Each button returns an empty text when it did
// its work (the dialog hides) or the message to show (the dialog stays open
// and no row is written). Also the help and hints texts.
#include <cstdint>
#include <string>

namespace tarn {

class KavraNew;

// "5S 3B" gives "SSSSSBBB"; W and L are doubled; blanks and tabs are skipped.
std::string OverwriteExpandPattern(const std::string& Pattern);

// A whole text as an integer: decimal, or hexadecimal after "$", with an
// optional sign. False with a message for anything else.
bool KavraNewStrToInt(const std::string& Text, int64_t& Value, std::string& Message);

class KavraNewOverwrite {
 public:
  std::string Caption = "Overwrite";
  std::string eStartAddress;
  std::string eOverwriteString = "S";
  std::string ePattern = "1";
  bool rbUseString = true;  // else rbUsePattern
  std::string eCount = "1";
  std::string eEnd = "FFFF";
  bool cbIncludeEnd = false;
  std::string ePatternCount = "1";
  bool Visible = false;

  std::string sCurrType;
  int64_t NextIndex = 1;
  int64_t MaxIndex = 0;
  bool bHaveValidPattern = false;

  // The popup menu's "Overwrite TYPE Block" on a main-grid row.
  void showForRow(int Row);
  void rbUseStringClick() { rbUseString = true; }
  void rbUsePatternClick() { rbUseString = false; }
  void tsPatternEnter() { rbUseString = false; }
  void btnCancelClick() { Visible = false; }

  std::string btnOverwriteWithCountClick(KavraNew& Tool);
  std::string btnOverwriteWithEndClick(KavraNew& Tool);
  std::string btnPatternOverwriteWithCountClick(KavraNew& Tool);

  void OverwritePrepareSource(const KavraNew& Tool);
  std::string OverwriteNextType();

 private:
  std::string startAddress(int64_t& Start) const;
  void beginRows(KavraNew& Tool);
  void writeRow(KavraNew& Tool, int64_t Address);
  void endRows(KavraNew& Tool);
};

class KavraNewGotoPresets {
 public:
  std::string eHexAddr[4] = {"0000", "C000", "C000", "C000"};
  std::string eDecAddr[4] = {"16384", "32768", "32768", "32768"};
  bool Visible = false;

  // Enter or a double-click in a preset edit.
  std::string HexPress(KavraNew& Tool, int Index);
  std::string DecPress(KavraNew& Tool, int Index);
  void btnCancelClick() { Visible = false; }

 private:
  std::string press(KavraNew& Tool, const std::string& Text);
};

// The help window's text and the "Hints" page's.
const char* KavraNewHelpText();
const char* KavraNewHintsText();

}  // namespace tarn
